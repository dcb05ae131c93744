#pragma once
// AudioSource: plays AudioClips on its scene object. Headless it is silent but timed: a clip
// plays for its length divided by the pitch, in unscaled time (the game's time scale does not
// slow sound down), and stands still while the listener or the application is paused.
//
// One clip plays as the source's own sound (Play, PlayDelayed, Pause, UnPause, Stop, `time`);
// one-shots play alongside it and overlap each other. isPlaying holds while the own sound or a
// one-shot is sounding and the source is not paused. A source whose component is disabled or
// whose object is deactivated stops; with playOnAwake it plays its clip again when enabled.

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    Ref<AudioClip> clip;
    float volume = 1.0f;  // 0..1
    float pitch = 1.0f;   // playback rate; its size counts, 0 holds the sound still
    bool loop = false;
    bool mute = false;  // plays (and times) as usual, unheard
    bool playOnAwake = true;

    void Fields(FieldVisitor& v) override;

    // Plays `clip` from its start (a running or paused one restarts). Without a clip: a warning.
    void Play();
    // Plays `clip` after `delaySeconds` of unscaled time.
    void PlayDelayed(float delaySeconds);
    // Stops the own sound and every one-shot.
    void Stop();
    void Pause();
    void UnPause();
    // Plays `oneShot` once on top of whatever is playing; `clip` and `time` are untouched.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1.0f);

    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Seconds into the own sound; setting it moves playback (kept within the clip).
    float time() const { return static_cast<float>(position_); }
    void SetTime(float seconds);
    // The volume heard: source volume times listener volume, 0 when muted.
    float EffectiveVolume() const;

    // What was asked, for tests and the autopilot's account of the game.
    int playCount() const { return playCount_; }
    int oneShotCount() const { return oneShotCount_; }
    AudioClip* lastOneShot() const { return lastOneShot_.Get(); }
    int activeOneShots() const { return static_cast<int>(oneShots_.size()); }

    // Moves playback on by `unscaledSeconds` (the frame does this; tests may call it).
    void Advance(float unscaledSeconds);

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrame() override;

private:
    double Rate() const;

    bool playing_ = false;
    bool paused_ = false;
    bool delayed_ = false;
    double delay_ = 0.0;
    double position_ = 0.0;
    std::vector<double> oneShots_;  // seconds left of each sounding one-shot, at pitch 1
    int playCount_ = 0;
    int oneShotCount_ = 0;
    Ref<AudioClip> lastOneShot_;
};

}  // namespace engine
