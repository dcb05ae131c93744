/*
 * Insets a UI element by the parts of the screen outside the safe area. The constructor subscribes
 * to the element's own geometry changes, and the handler turns the four insets into panel units
 * and writes them as margins.
 */
#include "publisher/crosspromo/SafeArea.h"

#include "engine/render/Screen.h"

ENGINE_REGISTER_UI_ELEMENT(Mirelo::CrossPromo::InteractiveIconsUI::SafeArea,
                           Mirelo::CrossPromo::InteractiveIconsUI::SafeArea::TypeName);

namespace Mirelo::CrossPromo::InteractiveIconsUI {

SafeArea::SafeArea() : engine::UIElement(TypeName) {
    style.flexGrow = 1.0f;
    style.flexShrink = 1.0f;
    GeometryChanged.Add([this](engine::Rect, engine::Rect) { ApplySafeArea(); });
}

void SafeArea::ApplySafeArea() {
    pickingMode = engine::PickingMode::Ignore;
    // The safe area is in screen pixels with y up from the bottom; the panel's y runs down.
    const engine::Rect area = engine::Screen::safeArea();
    const auto width = static_cast<float>(engine::Screen::width());
    const auto height = static_cast<float>(engine::Screen::height());
    // The y axis is flipped here: on a screen 2400 pixels high with area.y 60 and area.height
    // 2240, the top inset is 2400 - (60 + 2240) = 100.
    auto topLeft = engine::UIElementTree::ScreenToPanel(*this, {area.x, height - (area.y + area.height)});
    auto bottomRight = engine::UIElementTree::ScreenToPanel(*this, {width - (area.x + area.width), area.y});
    // Both conversions must succeed before a margin is written, so the four never mix old and new
    // values.
    if (!topLeft || !bottomRight) return;
    style.marginLeft = topLeft->x;
    style.marginTop = topLeft->y;
    style.marginRight = bottomRight->x;
    style.marginBottom = bottomRight->y;
}

}  // namespace Mirelo::CrossPromo::InteractiveIconsUI
