/*
 * Measures how far the held pointer has moved from its press point and raises onSwipe from that
 * signed fraction. Both OnFrame methods take the same steps: TrackPress, the release check, then
 * SwipeDistance. They share mouseDown, which is cleared by the release or by passing the
 * threshold, so a finished swipe stays silent until the next press.
 */
#include "framework/input/SwipeManagers.h"

#include <cmath>

#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/render/Screen.h"
#include "engine/types/Types.h"
#include "framework/scene/GameUtil.h"

ENGINE_REGISTER(BaseSwipeManager, engine::Component);
ENGINE_REGISTER(DeltaSwipeManager, BaseSwipeManager);
ENGINE_REGISTER(SimpleSwipeManager, BaseSwipeManager);

using engine::Input;

std::span<const engine::EnumEntry> EnumNamesOf(Swipe) {
    static constexpr engine::EnumEntry names[] = {{"VERTICAL", 0}, {"HORIZONTAL", 1}};
    return names;
}

void BaseSwipeManager::TrackPress() {
    if (!GameUtil::IsPointerOverUI() && Input::GetMouseButtonDown(0)) {
        mouseDown = true;
        mouseDownPos = Input::mousePosition();
    }
}

float BaseSwipeManager::SwipeDistance() const {
    const engine::Vector3 now = Input::mousePosition();
    const bool horizontal = swipeType == Swipe::HORIZONTAL;
    // Moving from x = 300 to x = 250 on a screen 1000 wide gives -50 / 1000 = -0.05.
    const float moved = horizontal ? now.x - mouseDownPos.x : now.y - mouseDownPos.y;
    const int size = horizontal ? engine::Screen::width() : engine::Screen::height();
    // A screen without a size has no distance to measure against.
    return size > 0 ? moved / static_cast<float>(size) : 0.0f;
}

void BaseSwipeManager::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("swipeType", swipeType);
    v("swipeThreshhold", swipeThreshhold);
}

void DeltaSwipeManager::OnFrame() {
    TrackPress();
    if (Input::GetMouseButtonUp(0)) {
        mouseDown = false;
        return;
    }
    if (!mouseDown) return;
    const float d = SwipeDistance();
    // A threshold of zero or less makes any movement a full swipe.
    const float value = swipeThreshhold > 0.0f ? engine::Mathf::Clamp(d / swipeThreshhold, -1.0f, 1.0f)
                                               : (d > 0.0f ? 1.0f : (d < 0.0f ? -1.0f : 0.0f));
    onSwipe(value);
    // With a threshold of 0.05, d = 0.02 reports 0.4 and tracking goes on, while d = -0.08 reports
    // -1 and ends here.
    if (std::fabs(d) > swipeThreshhold) mouseDown = false;
}

void SimpleSwipeManager::OnFrame() {
    TrackPress();
    if (Input::GetMouseButtonUp(0)) {
        mouseDown = false;
        return;
    }
    if (!mouseDown) return;
    const float d = SwipeDistance();
    if (std::fabs(d) > swipeThreshhold) {
        onSwipe(d);
        mouseDown = false;
    }
}
