#pragma once
// ScriptedInputSource: input from a script of frames, for tests and the autopilot.
//
//     input.Press({100, 200}).Drag({{100, 200}, {300, 200}}, 10).Release();
//
// Each queued step is one frame. The pointer also appears as touch 0 (Began on the press
// frame, Moved / Stationary while held, Ended on the release frame). When the script runs out,
// the last state holds (a pressed pointer stays pressed until released).
//
// A second finger, for pinches, appears as the touch after the pointer's (finger id 1), with
// the same phases; it never moves the pointer:
//
//     input.Pinch({400, 500}, {300, 500}, {600, 500}, {700, 500}, 20).Release().ReleaseSecond();

#include <deque>
#include <vector>

#include "engine/input/Input.h"

namespace engine {

class ScriptedInputSource : public InputSource {
public:
    // The pointer goes down at `at` in the next frame.
    ScriptedInputSource& Press(Vector2 at);
    // The held pointer moves to `at` (one frame).
    ScriptedInputSource& MoveTo(Vector2 at);
    // The pointer, held, follows the polyline `path` at even speed over `frames` frames, ending
    // on its last point. A drag from a released pointer begins with a press on the first frame.
    ScriptedInputSource& Drag(const std::vector<Vector2>& path, int frames);
    ScriptedInputSource& Release();
    // The second finger goes down at `at` in the next frame, moves while held, lifts.
    ScriptedInputSource& PressSecond(Vector2 at);
    ScriptedInputSource& MoveSecondTo(Vector2 at);
    ScriptedInputSource& ReleaseSecond();
    // Both fingers, held, go in a straight line from their `from` to their `to` points: the
    // first frame at `from` (pressing a finger that is up), then `frames` more frames at even
    // steps, the last at `to`.
    ScriptedInputSource& Pinch(Vector2 firstFrom, Vector2 firstTo, Vector2 secondFrom, Vector2 secondTo, int frames);
    // Press and release on the next frame.
    ScriptedInputSource& Tap(Vector2 at);
    // Keeps the current state for `frames` frames.
    ScriptedInputSource& Hold(int frames);
    // The key is held for `frames` frames (down on the first), then released.
    ScriptedInputSource& PressKey(KeyCode key, int frames = 1);

    // Frames still scripted.
    std::size_t pendingFrames() const { return steps_.size(); }
    bool IsIdle() const { return steps_.empty(); }
    void Clear() { steps_.clear(); }

    void Sample(InputFrame& frame) override;

private:
    struct Step {
        bool held = false;
        Vector2 position;
        std::bitset<kKeyCodeCount> keys;
        bool secondHeld = false;
        Vector2 secondPosition;
    };
    struct FingerTrack {
        bool wasHeld = false;
        Vector2 lastPosition;
        // This frame's touch of a finger held at `at` (or just lifted), if any.
        void Report(bool held, Vector2 at, int fingerId, std::vector<Touch>& touches);
    };
    // The state a new step starts from: the last queued one, or the last played.
    Step Tail() const { return steps_.empty() ? played_ : steps_.back(); }

    std::deque<Step> steps_;
    Step played_;
    FingerTrack first_;
    FingerTrack second_;
};

}  // namespace engine
