#pragma once
// UIImage: a sprite drawn in the element's rect, tinted by `color`. A filled image shows the
// part `fillAmount` (0..1) of its sprite, for progress bars and dials.
//
// UIRawImage: a texture drawn as it is, through a uv rect (no sprite, no fill).

#include <memory>
#include <span>

#include "engine/math/Rect.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Sprite;
class Texture2D;

enum class ImageType { Simple, Sliced, Tiled, Filled };
enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };
std::span<const EnumEntry> EnumNamesOf(ImageType);
std::span<const EnumEntry> EnumNamesOf(FillMethod);

class UIImage : public Graphic {
public:
    // Shared, as sprites are assets that several images and data records show at once.
    std::shared_ptr<Sprite> sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    // Which edge or corner the fill starts from (0 = left / bottom for the linear fills).
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;

    float fillAmount() const { return fillAmount_; }
    // Clamped to 0..1 (a value that is no number leaves it unchanged).
    void SetFillAmount(float amount);

    void Fields(FieldVisitor& v) override;

private:
    float fillAmount_ = 1.0f;
};

class UIRawImage : public Graphic {
public:
    std::shared_ptr<Texture2D> texture;
    Rect uvRect{0.0f, 0.0f, 1.0f, 1.0f};

    void Fields(FieldVisitor& v) override;
};

}  // namespace engine
