/*
 * An immediate-mode interface: calling code draws its buttons and labels anew each frame, and
 * every call records an item. Button also reports at once whether it was pressed, by the mouse or
 * by a label that Click has queued. EndFrame, run by an engine hook, publishes the recorded items
 * as the last frame and moves the queued presses on.
 */
#include "engine/ui/OverlayGui.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/loop/Engine.h"
#include "engine/render/Screen.h"

namespace engine {

namespace {

struct OverlayState {
    int depth = 0;
    std::vector<OverlayItem> current;
    std::vector<OverlayItem> last;
    // Presses for the frame under way (or the next one to run), and presses queued during a
    // frame for the frame after.
    std::vector<std::string> pressNow;
    std::vector<std::string> pressNext;
};

OverlayState& State() {
    static OverlayState state;
    // The hook is added the first time any function here asks for the state.
    static const bool hooked = [] {
        Engine::EndOfFrameHooks().Add([] { OverlayGui::EndFrame(); });
        return true;
    }();
    (void)hooked;
    return state;
}

bool InFrame() {
    Engine* e = Engine::Current();
    return e && e->inFrame();
}

}  // namespace

int OverlayGui::depth() { return State().depth; }
void OverlayGui::SetDepth(int depth) { State().depth = depth; }

bool OverlayGui::Button(const Rect& rect, std::string_view label) {
    OverlayState& s = State();
    s.current.push_back(OverlayItem{OverlayItem::Kind::Button, rect, std::string(label), s.depth});
    // One queued press answers one call, so of two buttons with the same label the first drawn
    // takes it.
    auto it = std::find(s.pressNow.begin(), s.pressNow.end(), label);
    if (it != s.pressNow.end()) {
        s.pressNow.erase(it);
        return true;
    }
    if (Input::GetMouseButtonUp(0)) {
        Vector3 m = Input::mousePosition();
        // Mouse y counts up from the bottom and rectangles count down from the top: on a screen
        // 600 high, y 50 becomes 550.
        Vector2 gui(m.x, static_cast<float>(Screen::height()) - m.y);
        if (rect.Contains(gui)) return true;
    }
    return false;
}

void OverlayGui::Label(const Rect& rect, std::string_view text) {
    OverlayState& s = State();
    s.current.push_back(OverlayItem{OverlayItem::Kind::Label, rect, std::string(text), s.depth});
}

const std::vector<OverlayItem>& OverlayGui::LastFrame() { return State().last; }

// The pointer leads into the last frame's list, so it must not be kept past the next EndFrame or
// Reset.
const OverlayItem* OverlayGui::FindButton(std::string_view label) {
    for (const OverlayItem& item : State().last)
        if (item.kind == OverlayItem::Kind::Button && item.text == label) return &item;
    return nullptr;
}

bool OverlayGui::Click(std::string_view label) {
    // The label is queued even when the last frame had no such button; the result only tells
    // whether it did. Within a frame the button may already have been drawn, so the press waits
    // for the next one.
    OverlayState& s = State();
    (InFrame() ? s.pressNext : s.pressNow).emplace_back(label);
    return FindButton(label) != nullptr;
}

void OverlayGui::EndFrame() {
    OverlayState& s = State();
    s.last.swap(s.current);
    s.current.clear();
    // A press whose button was not drawn in its frame lapses, so it cannot fire much later.
    s.pressNow.swap(s.pressNext);
    s.pressNext.clear();
}

void OverlayGui::Reset() {
    OverlayState& s = State();
    s.depth = 0;
    s.current.clear();
    s.last.clear();
    s.pressNow.clear();
    s.pressNext.clear();
}

}  // namespace engine
