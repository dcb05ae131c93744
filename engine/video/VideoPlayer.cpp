// VideoPlayer: preparation, timed playback, frames into the target, the end of the video.
//
// Sections:
//   1. Names, registration, the URL catalogue
//   2. Control (Prepare, Play, Pause, Stop)
//   3. The frame step

#include "engine/video/VideoPlayer.h"

#include <cmath>
#include <filesystem>
#include <map>
#include <system_error>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::VideoClip, engine::DataAsset);
ENGINE_REGISTER(engine::VideoPlayer, engine::Component);

namespace engine {

// ---- 1. Names, registration, the URL catalogue --------------------------------------------------

long VideoDescription::frameCount() const {
    // Written as a negated "all good" test, so a NaN or infinite value gives 0 frames just as a
    // zero or negative one does.
    if (!(std::isfinite(length) && length > 0.0 && std::isfinite(frameRate) && frameRate > 0.0)) return 0;
    // The small addend makes up for products that land just under a whole number: 0.29 s at 100
    // frames a second multiplies to 28.999999999999996 and must still count as 29.
    const double frames = std::floor(length * frameRate + 1e-9);
    // A playable video has at least one frame: 0.01 s at 30 frames a second floors to 0 and is
    // reported as 1.
    return frames < 1.0 ? 1 : (frames > 1e12 ? static_cast<long>(1e12) : static_cast<long>(frames));
}

// The unnamed parameter only selects the overload. The table is static, so the returned span stays
// valid after the call.
std::span<const EnumEntry> EnumNamesOf(VideoSource) {
    static constexpr EnumEntry names[] = {{"VideoClip", 0}, {"Url", 1}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(VideoAudioOutputMode) {
    static constexpr EnumEntry names[] = {{"None", 0}, {"AudioSource", 1}, {"Direct", 2}};
    return names;
}

namespace {

// Built on first use, so a URL can be registered during static initialisation too. std::less<>
// lets a string_view be looked up without building a string.
std::map<std::string, VideoDescription, std::less<>>& Catalogue() {
    static std::map<std::string, VideoDescription, std::less<>> catalogue;
    return catalogue;
}

// ResolveSource turns away whatever fails this test, which is why Advance can take fmod by the
// length and count on a last frame.
bool IsPlayable(const VideoDescription& d) {
    return std::isfinite(d.length) && d.length > 0.0 && std::isfinite(d.frameRate) && d.frameRate > 0.0;
}

// A local path named by the URL, when it names one: "file://" URLs and plain paths.
std::filesystem::path LocalPath(std::string_view url) {
    constexpr std::string_view kFileScheme = "file://";
    if (url.substr(0, kFileScheme.size()) == kFileScheme) return std::filesystem::path(std::string(url.substr(kFileScheme.size())));
    // The empty path tells ResolveSource that the URL names nothing local.
    if (url.find("://") != std::string_view::npos) return {};
    return std::filesystem::path(std::string(url));
}

}  // namespace

// Registering a known URL again replaces its description; a player already prepared goes on with
// its own copy in description_.
void VideoPlayer::RegisterUrl(std::string url, VideoDescription description) { Catalogue()[std::move(url)] = description; }

void VideoPlayer::UnregisterUrl(std::string_view url) {
    if (auto it = Catalogue().find(url); it != Catalogue().end()) Catalogue().erase(it);
}

void VideoPlayer::ClearUrlsForTests() { Catalogue().clear(); }

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("source", source);
    v("url", url);
    v("clip", clip);
    v("targetTexture", targetTexture);
    v("playOnAwake", playOnAwake);
    v("isLooping", isLooping);
    v("playbackSpeed", playbackSpeed);
    v("audioOutputMode", audioOutputMode);
}

// The catalogue is asked before the disk, and a registered URL with an unplayable description
// fails without a look at the disk. `out` may be written even on failure, so it counts only when
// the result is true.
bool VideoPlayer::ResolveSource(VideoDescription& out, std::string& error) const {
    if (source == VideoSource::VideoClip) {
        const VideoClip* c = clip.Get();
        if (!c) {
            error = "no video clip is set";
            return false;
        }
        out = c->description();
        if (!IsPlayable(out)) {
            error = "the video clip '" + c->name + "' has no length or frame rate";
            return false;
        }
        return true;
    }
    if (url.empty()) {
        error = "no URL is set";
        return false;
    }
    if (auto it = Catalogue().find(url); it != Catalogue().end()) {
        out = it->second;
        if (IsPlayable(out)) return true;
        error = "the video at '" + url + "' has no length or frame rate";
        return false;
    }
    const std::filesystem::path path = LocalPath(url);
    // With the error code, a path that cannot be examined gives false instead of throwing.
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) {
        out = kLocalFileDescription;
        return true;
    }
    error = "cannot open the video at '" + url + "'";
    return false;
}

// ---- 2. Control -------------------------------------------------------------------------------

void VideoPlayer::Prepare() {
    // Only notes the request; the next Advance resolves the source. Repeated calls change nothing
    // until Stop or a failed preparation clears the flags.
    if (prepared_ || preparing_) return;
    preparing_ = true;
}

void VideoPlayer::Play() {
    paused_ = false;
    if (playing_) return;
    playRequested_ = true;
    if (!prepared_) Prepare();
}

// Time, frame and a preparation under way are kept. Pausing during preparation drops only the
// request to play, so the player ends up prepared but not started.
void VideoPlayer::Pause() {
    if (!playing_ && !playRequested_) return;
    playing_ = false;
    playRequested_ = false;
    paused_ = true;
}

void VideoPlayer::Stop() {
    preparing_ = false;
    prepared_ = false;
    playRequested_ = false;
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
    // With -1 the next ShowFrame counts as new and draws, even when it is frame 0.
    frame_ = -1;
}

void VideoPlayer::SetTime(double seconds) {
    // Before preparation the end is 0, so whatever time is asked for becomes 0.
    const double end = prepared_ ? description_.length : 0.0;
    time_ = std::isfinite(seconds) && seconds > 0.0 ? std::min(seconds, end) : 0.0;
    // The picture is redrawn only if one has been shown. At 5 s and 30 frames a second, SetTime(9)
    // gives time 5 and frame 150, which ShowFrame limits to 149.
    if (prepared_ && frame_ >= 0) ShowFrame(static_cast<long>(std::floor(time_ * description_.frameRate)));
}

// ---- 3. The frame step ------------------------------------------------------------------------

bool VideoPlayer::FinishPreparation() {
    // Cleared before a handler runs, so one for errorReceived can change the url and call Play
    // again; a later Advance resolves it.
    preparing_ = false;
    // Turns false if a handler destroys the player. After an event is raised only this local may
    // be consulted, not the members.
    Ref<VideoPlayer> self(this);
    std::string error;
    VideoDescription d;
    if (!ResolveSource(d, error)) {
        playRequested_ = false;
        Debug::LogWarning("VideoPlayer on '" + (sceneObject() ? sceneObject()->name : std::string("?")) + "': " + error);
        errorReceived.Invoke(this, error);
        return static_cast<bool>(self);
    }
    // The description and the flag are set before the event, so handlers can already read the
    // length or call SetTime.
    description_ = d;
    prepared_ = true;
    prepareCompleted.Invoke(this);
    return static_cast<bool>(self);
}

void VideoPlayer::ShowFrame(long frame) {
    const long last = description_.frameCount() - 1;
    if (frame > last) frame = last;
    if (frame < 0) frame = 0;
    if (frame == frame_) return;
    // Recorded before the target is checked, so frame() moves on without a texture as well.
    frame_ = frame;
    RenderTexture* target = targetTexture.get();
    if (!target || !target->Create()) return;
    // A colour of its own per frame, so consecutive frames always differ.
    const auto n = static_cast<unsigned long>(frame);
    // Each channel stays within 40 to 239. Frame 0 is (40, 40, 40) and frame 1 is (93, 137, 69);
    // the colours repeat after 200 frames.
    const Color32 colour(static_cast<std::uint8_t>(40 + (n * 53) % 200), static_cast<std::uint8_t>(40 + (n * 97) % 200),
                         static_cast<std::uint8_t>(40 + (n * 29) % 200), 255);
    std::fill(target->pixels().begin(), target->pixels().end(), colour);
}

void VideoPlayer::Advance(float unscaledSeconds) {
    Ref<VideoPlayer> self(this);
    if (preparing_) {
        // Preparation takes this frame; playback starts with the next step of the loop below.
        if (!FinishPreparation() || !self) return;
    }
    // Reached in the same call that finished the preparation, unless a handler stopped or paused
    // the player. Starting shows the first picture and adds no time.
    if (playRequested_ && prepared_ && !playing_) {
        playRequested_ = false;
        playing_ = true;
        // A video that ran to its end starts over; after a pause or SetTime it goes on from time_.
        if (time_ >= description_.length) time_ = 0.0;
        frame_ = -1;
        ShowFrame(static_cast<long>(std::floor(time_ * description_.frameRate)));
        started.Invoke(this);
        return;
    }
    if (!playing_) return;
    // A negative speed counts as 0, so time never runs backwards.
    const double speed = std::isfinite(playbackSpeed) ? std::max(0.0f, playbackSpeed) : 0.0;
    const double dt = std::isfinite(unscaledSeconds) && unscaledSeconds > 0.0f ? unscaledSeconds * speed : 0.0;
    time_ += dt;
    const double length = description_.length;
    if (time_ + 1e-9 < length) {
        ShowFrame(static_cast<long>(std::floor(time_ * description_.frameRate)));
        return;
    }
    // The end of the video.
    ShowFrame(description_.frameCount() - 1);
    if (isLooping) {
        // The overshoot carries into the next round: 5.2 s of a 5 s video becomes 0.2 s. A step
        // longer than several rounds still raises the event once.
        time_ = std::fmod(time_, length);
        loopPointReached.Invoke(this);
        // `self` is tested first because playing_ may be read only while the player exists.
        if (!self || !playing_) return;
        ShowFrame(static_cast<long>(std::floor(time_ * description_.frameRate)));
        return;
    }
    // The state is settled before the event, so a handler can call Play, which then starts from 0
    // without preparing again.
    playing_ = false;
    time_ = length;
    loopPointReached.Invoke(this);
}

void VideoPlayer::OnEnabled() {
    if (playOnAwake) Play();
}

void VideoPlayer::OnDisabled() { Stop(); }

void VideoPlayer::OnFrame() {
    // While the application is paused a requested preparation waits too. Without an engine the
    // player still advances.
    if (Engine* engine = Engine::Current(); engine && engine->isPaused()) return;
    Advance(Time::unscaledDeltaTime());
}

}  // namespace engine
