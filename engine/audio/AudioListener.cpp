/*
 * Keeps one pause flag and one volume for the whole process, shared by all listeners and created
 * on first use.
 */
#include "engine/audio/AudioListener.h"

#include <algorithm>
#include <cmath>

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::AudioListener, engine::Component);

namespace engine {

namespace {

struct ListenerState {
    bool paused = false;
    float volume = 1.0f;
};

ListenerState& State() {
    static ListenerState state;
    return state;
}

}  // namespace

bool AudioListener::pause() { return State().paused; }
void AudioListener::SetPause(bool paused) { State().paused = paused; }
float AudioListener::volume() { return State().volume; }
void AudioListener::SetVolume(float volume) {
    // NaN would pass through clamp unchanged, so finiteness is tested first; either infinity also
    // becomes full volume.
    State().volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f;
}
void AudioListener::ResetForTests() { State() = ListenerState{}; }

}  // namespace engine
