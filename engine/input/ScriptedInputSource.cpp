/*
 * Builds a queue of complete input states and plays back one per Sample call. Each builder copies
 * the state at the tail, changes its own part and appends the result, so calls chain and one
 * finger's state carries through steps queued for the other. On playback, two finger tracks
 * compare each step with the one before to work out the touch phases.
 */
#include "engine/input/ScriptedInputSource.h"

namespace engine {

ScriptedInputSource& ScriptedInputSource::Press(Vector2 at) {
    Step s = Tail();
    // Keys do not carry over as the fingers do: each builder clears them, so a key is down only in
    // the steps PressKey queues for it.
    s.keys.reset();
    s.held = true;
    s.position = at;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::MoveTo(Vector2 at) {
    Step s = Tail();
    s.keys.reset();
    s.position = at;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Drag(const std::vector<Vector2>& path, int frames) {
    // The code below reads path.front() and path.back() and divides by frames, so such input
    // queues nothing.
    if (path.empty() || frames <= 0) return *this;
    float total = 0.0f;
    for (std::size_t i = 1; i < path.size(); ++i) total += Vector2::Distance(path[i - 1], path[i]);
    for (int f = 1; f <= frames; ++f) {
        // Distance along the path due by frame f: on a path 200 long over 10 frames, frame 3 wants
        // 60.
        float want = total * static_cast<float>(f) / static_cast<float>(frames);
        // The last point stands when no segment reaches the wanted distance, as with a one-point
        // path or after rounding.
        Vector2 at = path.back();
        float walked = 0.0f;
        for (std::size_t i = 1; i < path.size(); ++i) {
            float seg = Vector2::Distance(path[i - 1], path[i]);
            // A repeated point gives a segment of length zero, which must be passed over before
            // dividing by it. With segments of 100 and 300 and 200 wanted, the second segment
            // matches with 100 walked, at (200 - 100) / 300, a third of the way.
            if (walked + seg >= want && seg > 0.0f) {
                at = Vector2::LerpUnclamped(path[i - 1], path[i], (want - walked) / seg);
                break;
            }
            walked += seg;
        }
        // From a released pointer the first frame presses at the start of the path instead of at
        // the distance due. A one-frame drag would then never leave the start, so it queues a
        // second step for the move.
        if (f == 1 && !Tail().held) {
            Press(path.front());
            if (frames == 1) MoveTo(at);
            continue;
        }
        Step s = Tail();
        s.keys.reset();
        s.held = true;
        s.position = at;
        steps_.push_back(s);
    }
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Release() {
    Step s = Tail();
    s.keys.reset();
    s.held = false;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Tap(Vector2 at) { return Press(at).Release(); }

ScriptedInputSource& ScriptedInputSource::Hold(int frames) {
    for (int i = 0; i < frames; ++i) {
        Step s = Tail();
        s.keys.reset();
        steps_.push_back(s);
    }
    return *this;
}

ScriptedInputSource& ScriptedInputSource::PressKey(KeyCode key, int frames) {
    int k = static_cast<int>(key);
    // The bitset throws on an index past its end, so a code out of range queues nothing.
    if (k <= 0 || k >= kKeyCodeCount) return *this;
    for (int i = 0; i < frames; ++i) {
        Step s = Tail();
        s.keys.reset();
        s.keys.set(static_cast<std::size_t>(k));
        steps_.push_back(s);
    }
    // The frame after, the key is up again.
    Step s = Tail();
    s.keys.reset();
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::PressSecond(Vector2 at) {
    Step s = Tail();
    s.keys.reset();
    s.secondHeld = true;
    s.secondPosition = at;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::MoveSecondTo(Vector2 at) {
    Step s = Tail();
    s.keys.reset();
    s.secondPosition = at;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::ReleaseSecond() {
    Step s = Tail();
    s.keys.reset();
    s.secondHeld = false;
    steps_.push_back(s);
    return *this;
}

ScriptedInputSource& ScriptedInputSource::Pinch(Vector2 firstFrom, Vector2 firstTo, Vector2 secondFrom,
                                                Vector2 secondTo, int frames) {
    if (frames < 0) return *this;
    // Both ends are included, so 20 frames queue 21 steps, the first at the starting points.
    for (int f = 0; f <= frames; ++f) {
        const float t = frames == 0 ? 1.0f : static_cast<float>(f) / static_cast<float>(frames);
        Step s = Tail();
        s.keys.reset();
        s.held = true;
        s.secondHeld = true;
        s.position = Vector2::LerpUnclamped(firstFrom, firstTo, f == 0 ? 0.0f : t);
        s.secondPosition = Vector2::LerpUnclamped(secondFrom, secondTo, f == 0 ? 0.0f : t);
        steps_.push_back(s);
    }
    return *this;
}

// Derives the phase from held now against held in the last call. A finger up in both adds no
// touch, and one just lifted still adds its Ended touch.
void ScriptedInputSource::FingerTrack::Report(bool held, Vector2 at, int fingerId, std::vector<Touch>& touches) {
    if (held || wasHeld) {
        Touch t;
        t.fingerId = fingerId;
        t.position = at;
        // A new press has no delta, because lastPosition may be left over from an earlier gesture.
        t.deltaPosition = wasHeld ? at - lastPosition : Vector2();
        t.phase = !held      ? TouchPhase::Ended
                  : !wasHeld ? TouchPhase::Began
                             : (t.deltaPosition.sqrMagnitude() > 0.0f ? TouchPhase::Moved : TouchPhase::Stationary);
        touches.push_back(t);
    }
    // Updated even when no touch is reported, since the next call compares against this frame.
    wasHeld = held;
    lastPosition = at;
}

void ScriptedInputSource::Sample(InputFrame& frame) {
    if (!steps_.empty()) {
        played_ = steps_.front();
        steps_.pop_front();
    } else {
        // With the script finished the fingers stay as they were, but keys are let go.
        played_.keys.reset();
    }
    frame.pointerHeld[0] = played_.held;
    frame.pointerPosition = played_.position;
    frame.keysHeld = played_.keys;
    // Report appends, so this order puts the pointer's touch first. When only the second finger
    // reports, it sits at index 0, and its finger id 1 tells it apart.
    first_.Report(played_.held, played_.position, 0, frame.touches);
    second_.Report(played_.secondHeld, played_.secondPosition, 1, frame.touches);
}

}  // namespace engine
