/*
 * Keeps two frames of input in one static state and answers queries from them. Latch turns the
 * current frame into the previous one and lets the source update the current one, so the Down and
 * Up queries compare two successive latches and give the same answer until the next latch.
 */
#include "engine/input/Input.h"

#include "engine/core/Guard.h"

namespace engine {

namespace {

struct InputState {
    InputFrame current;
    InputFrame previous;
};

InputState& State() {
    static InputState state;
    return state;
}

bool ValidButton(int b) { return b >= 0 && b < kPointerButtons; }
// Code 0 (None) is refused as well, so the bitset is tested only at indexes 1 to 511.
bool ValidKey(KeyCode k) { return static_cast<int>(k) > 0 && static_cast<int>(k) < kKeyCodeCount; }

}  // namespace

void Input::Latch(InputSource* source) {
    InputState& s = State();
    // Copy-assignment reuses the touch list's capacity, so a warm latch does not allocate.
    s.previous = s.current;
    // Only touches start afresh. Buttons, keys and pointer position carry over, so the source may
    // write just what changed.
    s.current.touches.clear();
    if (!source) {
        // Letting go here, after the copy to previous, makes whatever was held report Up this
        // frame. The pointer position stays as it was.
        for (bool& held : s.current.pointerHeld) held = false;
        s.current.keysHeld.reset();
        return;
    }
    Guard("input source", [&] { source->Sample(s.current); });
}

void Input::Reset() {
    InputState& s = State();
    // Clearing both frames means a button held before the reset gives no Up afterwards.
    s.current = InputFrame{};
    s.previous = InputFrame{};
}

bool Input::GetMouseButton(int b) { return ValidButton(b) && State().current.pointerHeld[b]; }

bool Input::GetMouseButtonDown(int b) {
    return ValidButton(b) && State().current.pointerHeld[b] && !State().previous.pointerHeld[b];
}

bool Input::GetMouseButtonUp(int b) {
    return ValidButton(b) && !State().current.pointerHeld[b] && State().previous.pointerHeld[b];
}

Vector3 Input::mousePosition() { return Vector3(State().current.pointerPosition); }

int Input::touchCount() { return static_cast<int>(State().current.touches.size()); }

Touch Input::GetTouch(int index) {
    const auto& t = State().current.touches;
    return index >= 0 && index < static_cast<int>(t.size()) ? t[static_cast<std::size_t>(index)] : Touch{};
}

bool Input::GetKey(KeyCode k) { return ValidKey(k) && State().current.keysHeld.test(static_cast<std::size_t>(k)); }

bool Input::GetKeyDown(KeyCode k) {
    // A negative code turns into a huge index here, but ValidKey stops the expression before test,
    // which would throw.
    auto i = static_cast<std::size_t>(k);
    return ValidKey(k) && State().current.keysHeld.test(i) && !State().previous.keysHeld.test(i);
}

bool Input::GetKeyUp(KeyCode k) {
    auto i = static_cast<std::size_t>(k);
    return ValidKey(k) && !State().current.keysHeld.test(i) && State().previous.keysHeld.test(i);
}

bool Input::anyKeyDown() {
    const InputState& s = State();
    // Keeps the bits set now and clear before: with A held in both frames and B new, only B's bit
    // remains. Pointer buttons do not count.
    return (s.current.keysHeld & ~s.previous.keysHeld).any();
}

}  // namespace engine
