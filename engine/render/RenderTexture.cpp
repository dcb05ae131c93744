/*
 * Manages colour and depth buffers that are allocated by Create and freed by Release, while size,
 * depth bits and format stay fixed in the object. Two function-local statics hold the shared
 * state: a weak pointer to the active target and a pool of temporary ones. GetTemporary searches
 * the pool for an idle entry that matches exactly and adds a new one when there is none;
 * ReleaseTemporary only marks the entry idle, and ClearTemporaryPool drops the idle entries.
 */
#include "engine/render/RenderTexture.h"

#include <algorithm>

#include "engine/log/Debug.h"

namespace engine {

std::span<const EnumEntry> EnumNamesOf(RenderTextureFormat) {
    static constexpr EnumEntry names[] = {{"ARGB32", 0}, {"Default", 1}, {"Depth", 2}, {"ARGBHalf", 3},
                                          {"RGB565", 4}, {"R8", 5},      {"RFloat", 6}};
    return names;
}

namespace {

// Zero and negative values mean no depth buffer; an unlisted value such as 8 becomes 24.
int NormaliseDepthBits(int depth) {
    if (depth <= 0) return 0;
    if (depth == 16 || depth == 24 || depth == 32) return depth;
    return 24;
}

struct TemporaryEntry {
    std::shared_ptr<RenderTexture> texture;
    bool inUse = false;
};

std::vector<TemporaryEntry>& TemporaryPool() {
    static std::vector<TemporaryEntry> pool;
    return pool;
}

std::weak_ptr<RenderTexture>& ActiveTarget() {
    static std::weak_ptr<RenderTexture> active;
    return active;
}

}  // namespace

// ---- 1. Creation ------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depth, RenderTextureFormat format)
    : Texture(width, height), depth_(NormaliseDepthBits(depth)), format_(format) {}

bool RenderTexture::Create() {
    // An existing target keeps its contents; only a newly created one starts out cleared.
    if (created_) return true;
    std::size_t count = static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
    pixels_.assign(count, Color32{});
    // Without depth bits the buffer stays empty, which PixelTarget::Of turns into a null depth
    // pointer.
    if (depth_ > 0) depthBuffer_.assign(count, 1.0f);
    created_ = true;
    return true;
}

void RenderTexture::Release() {
    // Swap with empty vectors: clear() alone would keep the memory.
    std::vector<Color32>().swap(pixels_);
    std::vector<float>().swap(depthBuffer_);
    created_ = false;
}

// ---- 2. Pixels and depth ----------------------------------------------------------------

Color32 RenderTexture::GetPixel(int x, int y) const {
    if (!created_ || x < 0 || y < 0 || x >= width() || y >= height()) return {};
    // Rows lie one after another from the bottom: in a target 4 wide, (1, 2) is element 2 * 4 + 1
    // = 9.
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width()) + static_cast<std::size_t>(x)];
}

void RenderTexture::Clear(bool clearColor, bool clearDepth, Color color) {
    // Comes first because an uncreated target has empty buffers, and filling those would do
    // nothing.
    Create();
    if (clearColor) std::fill(pixels_.begin(), pixels_.end(), Color32::FromColor(color));
    if (clearDepth) std::fill(depthBuffer_.begin(), depthBuffer_.end(), 1.0f);
}

// ---- 3. The active target ---------------------------------------------------------------

std::shared_ptr<RenderTexture> RenderTexture::active() { return ActiveTarget().lock(); }

// Passing null empties the weak pointer, so active() then returns null.
void RenderTexture::SetActive(const std::shared_ptr<RenderTexture>& target) { ActiveTarget() = target; }

// ---- 4. Temporary targets ---------------------------------------------------------------

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth,
                                                           RenderTextureFormat format) {
    // Brought to the stored form before the search; otherwise a request for 8 bits would never
    // match an entry that holds 24.
    int w = ClampSize(width), h = ClampSize(height), d = NormaliseDepthBits(depth);
    for (TemporaryEntry& e : TemporaryPool()) {
        const RenderTexture& t = *e.texture;
        if (!e.inUse && t.width() == w && t.height() == h && t.depth() == d && t.format() == format) {
            e.inUse = true;
            // The buffers may have been freed with Release while the entry was idle. If they were
            // not, the target comes back with its previous pixels, so a caller that needs a blank
            // one has to clear it.
            e.texture->Create();
            return e.texture;
        }
    }
    auto texture = std::make_shared<RenderTexture>(w, h, d, format);
    texture->name = "TempBuffer " + std::to_string(TemporaryPool().size() + 1) + " " + std::to_string(w) + "x" +
                    std::to_string(h);
    texture->Create();
    TemporaryPool().push_back({texture, true});
    return texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& target) {
    if (!target) return;
    for (TemporaryEntry& e : TemporaryPool()) {
        if (e.texture == target) {
            if (!e.inUse) Debug::LogWarning("RenderTexture.ReleaseTemporary: \"" + target->name + "\" was already released");
            // Only the flag changes: the buffers stay allocated for the next matching request.
            e.inUse = false;
            return;
        }
    }
    Debug::LogWarning("RenderTexture.ReleaseTemporary: \"" + target->name + "\" is not a temporary render texture");
}

void RenderTexture::ClearTemporaryPool() {
    auto& pool = TemporaryPool();
    // This drops the pool's own reference; a texture that someone else still holds lives on
    // outside the pool.
    pool.erase(std::remove_if(pool.begin(), pool.end(), [](const TemporaryEntry& e) { return !e.inUse; }), pool.end());
}

std::size_t RenderTexture::temporaryPoolSize() { return TemporaryPool().size(); }

}  // namespace engine
