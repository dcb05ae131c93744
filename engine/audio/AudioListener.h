#pragma once
// AudioListener: the ears of the scene. Its pause and volume are global: pausing holds every
// AudioSource where it is (its time stops, isPlaying stays as it was) until it is unpaused.

#include "engine/scene/Component.h"

namespace engine {

class AudioListener : public Component {
public:
    static bool pause();
    static void SetPause(bool paused);
    // 0..1, applied on top of every source's own volume.
    static float volume();
    static void SetVolume(float volume);
    // For tests: unpaused, full volume.
    static void ResetForTests();
};

}  // namespace engine
