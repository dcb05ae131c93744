/*
 * Gives the image components their enum name tables, guarded fill amount and field lists. Each
 * Fields override visits the Graphic base's fields first and then its own, by name.
 */
#include "engine/ui/UIImage.h"

#include <cmath>

#include "engine/render/Sprite.h"
#include "engine/render/Texture2D.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIImage, engine::Graphic);
ENGINE_REGISTER(engine::UIRawImage, engine::Graphic);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(ImageType) {
    static constexpr EnumEntry names[] = {{"Simple", 0}, {"Sliced", 1}, {"Tiled", 2}, {"Filled", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(FillMethod) {
    static constexpr EnumEntry names[] = {
        {"Horizontal", 0}, {"Vertical", 1}, {"Radial90", 2}, {"Radial180", 3}, {"Radial360", 4}};
    return names;
}

void UIImage::SetFillAmount(float amount) {
    // NaN is turned away before the clamp, so fillAmount_ keeps its last value. Other input is
    // clamped: 1.7 is stored as 1, -0.2 as 0.
    if (std::isnan(amount)) return;
    fillAmount_ = Mathf::Clamp01(amount);
}

void UIImage::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("sprite", sprite);
    v("type", type);
    v("fillMethod", fillMethod);
    v("fillOrigin", fillOrigin);
    v("fillClockwise", fillClockwise);
    v("preserveAspect", preserveAspect);
    v("fillAmount", fillAmount_);
}

void UIRawImage::Fields(FieldVisitor& v) {
    Graphic::Fields(v);
    v("texture", texture);
    v("uvRect", uvRect);
}

}  // namespace engine
