#pragma once
// OverlayGui: the immediate-mode overlay. Components draw it from OnDrawOverlay every frame:
// Button(rect, label) returns true in the frame it is pressed, Label(rect, text) shows text.
// Headless, each frame's calls are recorded; once the frame ends its record is what
// LastFrame() returns, so a test can find a button by label and Click() it: the button then
// reports pressed when it is drawn in the next frame (a click made between frames counts for
// the frame that runs next). A real pointer release inside a button's rect presses it too.
//
// Rects are in screen pixels with the origin at the top left, y down (the overlay's own
// convention, unlike the rest of the interface).

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Rect.h"

namespace engine {

struct OverlayItem {
    enum class Kind { Button, Label };
    Kind kind = Kind::Label;
    Rect rect;
    std::string text;
    int depth = 0;
};

class OverlayGui {
public:
    // Lower depths are drawn on top; applies to the calls that follow.
    static int depth();
    static void SetDepth(int depth);

    static bool Button(const Rect& rect, std::string_view label);
    static void Label(const Rect& rect, std::string_view text);

    // What the last finished frame drew, in call order.
    static const std::vector<OverlayItem>& LastFrame();
    // The first button with this label in the last finished frame (null when none).
    static const OverlayItem* FindButton(std::string_view label);
    // Presses the button with this label when it is next drawn; false when the last finished
    // frame drew no such button (the press is queued all the same).
    static bool Click(std::string_view label);

    // Closes the frame's record (the engine's end-of-frame hook runs it).
    static void EndFrame();
    // Forgets everything (tests).
    static void Reset();
};

}  // namespace engine
