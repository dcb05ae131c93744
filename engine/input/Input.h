#pragma once
// Input: what the player does this frame, latched at step 2 of each frame from the engine's
// InputSource. Pointer buttons (0 = primary), the pointer position in screen pixels (origin
// bottom left), touches, and keys. "Down" and "Up" are true only in the frame of the change.

#include <bitset>
#include <cstdint>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
};

// Key codes (the usual numbering: ASCII for printable keys).
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48,
    Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97,
    B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    LeftShift = 304,
    LeftControl = 306,
};

constexpr int kKeyCodeCount = 512;
constexpr int kPointerButtons = 3;

// One frame of input as a source reports it.
struct InputFrame {
    bool pointerHeld[kPointerButtons] = {false, false, false};
    Vector2 pointerPosition;
    std::vector<Touch> touches;
    std::bitset<kKeyCodeCount> keysHeld;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Fills in this frame's state. `frame` still holds the previous frame's state; a source
    // changes what changed (touches are cleared before the call).
    virtual void Sample(InputFrame& frame) = 0;
};

class Input {
public:
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static int touchCount();
    // A default Touch for an index out of range.
    static Touch GetTouch(int index);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();

    // Step 2 of the frame (null: nothing held).
    static void Latch(InputSource* source);
    static void Reset();
};

}  // namespace engine
