/*
 * Builds sprites from checked input: Create refuses a missing texture, clips the rectangle and
 * replaces unusable numbers with defaults before it calls the constructor, which stores its
 * arguments unchecked.
 */
#include "engine/render/Sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/log/Debug.h"

namespace engine {

namespace {

float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

Sprite::Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit)
    : texture_(std::move(texture)), rect_(rect), normalizedPivot_(pivot), pixelsPerUnit_(pixelsPerUnit) {}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        Debug::LogError("Sprite.Create: no texture given");
        return nullptr;
    }
    float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
    float xMin = std::clamp(FiniteOr(rect.xMin(), 0.0f), 0.0f, w);
    float yMin = std::clamp(FiniteOr(rect.yMin(), 0.0f), 0.0f, h);
    // The clipped minimum is the lower bound, so the size can't turn negative: on a 64-wide
    // texture, 80 to 100 becomes 64 to 64, an empty rectangle.
    float xMax = std::clamp(FiniteOr(rect.xMax(), w), xMin, w);
    float yMax = std::clamp(FiniteOr(rect.yMax(), h), yMin, h);
    Rect clipped = Rect::MinMaxRect(xMin, yMin, xMax, yMax);
    if (!(clipped == rect)) {
        Debug::LogWarning("Sprite.Create: the rectangle reaches outside the texture \"" + texture->name +
                          "\" and was clipped to it");
    }
    if (!(pixelsPerUnit > 0.0f) || !std::isfinite(pixelsPerUnit)) pixelsPerUnit = 100.0f;
    pivot = {FiniteOr(pivot.x, 0.5f), FiniteOr(pivot.y, 0.5f)};
    auto sprite = std::make_shared<Sprite>(std::move(texture), clipped, pivot, pixelsPerUnit);
    // The texture parameter was moved from on the line above, so the name is read through the
    // sprite's own pointer.
    sprite->name = sprite->texture_->name;
    return sprite;
}

}  // namespace engine
