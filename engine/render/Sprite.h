#pragma once
// Sprite: a rectangle of a texture with a pivot, as interface images and 2D effects show it.
// The sprite keeps its texture alive (std::shared_ptr), so an image never shows freed pixels.

#include <memory>

#include "engine/core/Object.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Texture2D.h"

namespace engine {

class Sprite : public Object {
public:
    // `rect` in texture pixels (origin bottom left); `pivot` normalised over the rect ((0.5,
    // 0.5) is its centre). A rect reaching outside the texture is clipped to it with a warning.
    // Null (with an error) without a texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
                                          float pixelsPerUnit = 100.0f);

    const std::shared_ptr<Texture2D>& texture() const { return texture_; }
    Rect rect() const { return rect_; }
    // The pivot in pixels from the rect's lower left corner.
    Vector2 pivot() const { return {normalizedPivot_.x * rect_.width, normalizedPivot_.y * rect_.height}; }
    Vector2 normalizedPivot() const { return normalizedPivot_; }
    float pixelsPerUnit() const { return pixelsPerUnit_; }
    // The nine-slice border in texture pixels (left, bottom, right, top): a sliced image keeps
    // these margins at their size and stretches only the middle. Zero: no border.
    Vector4 border;

    Sprite(std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit);

private:
    std::shared_ptr<Texture2D> texture_;
    Rect rect_;
    Vector2 normalizedPivot_;
    float pixelsPerUnit_;
};

}  // namespace engine
