/*
 * Simulates playback as clocks rather than sound. The source's own clip counts up in position_,
 * while each one-shot counts down its remaining seconds; both are scaled by the pitch's size.
 * Play, PlayDelayed, Pause and Stop only set state, and Advance, called from OnFrame, does the
 * moving, ending and looping. One paused_ flag holds the delay, the clip and the one-shots
 * together.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioListener.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::AudioSource, engine::Component);

namespace engine {

namespace {

// A source keeps at most this many one-shots sounding; the oldest gives way, as a mixer
// with a fixed number of voices would.
constexpr std::size_t kMaxOneShots = 32;

double SafeSeconds(float s) { return std::isfinite(s) && s > 0.0f ? s : 0.0; }

}  // namespace

void AudioSource::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("clip", clip);
    v("volume", volume);
    v("pitch", pitch);
    v("loop", loop);
    v("mute", mute);
    v("playOnAwake", playOnAwake);
}

double AudioSource::Rate() const { return std::isfinite(pitch) ? std::fabs(static_cast<double>(pitch)) : 0.0; }

void AudioSource::Play() {
    // Cancels a pending delay and any pause before the clip check, so a call without a clip still
    // ends the old sound. One-shots are left alone, but a paused one resumes.
    delayed_ = false;
    delay_ = 0.0;
    paused_ = false;
    position_ = 0.0;
    if (!clip) {
        playing_ = false;
        Debug::LogWarning("AudioSource on '" + (sceneObject() ? sceneObject()->name : std::string("?")) +
                          "' has no clip to play");
        return;
    }
    playing_ = true;
    playCount_ += 1;
}

void AudioSource::PlayDelayed(float delaySeconds) {
    const double delay = SafeSeconds(delaySeconds);
    if (delay <= 0.0) {
        Play();
        return;
    }
    // While the delay runs the own sound is not playing and the play count is unchanged; Advance
    // updates both when the delay ends.
    playing_ = false;
    paused_ = false;
    position_ = 0.0;
    delayed_ = true;
    delay_ = delay;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    delayed_ = false;
    delay_ = 0.0;
    position_ = 0.0;
    oneShots_.clear();
}

void AudioSource::Pause() {
    // Pausing an idle source does nothing, so a later one-shot is not held by a stale pause.
    if (playing_ || delayed_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::PlayOneShot(AudioClip* oneShot, float /*volumeScale*/) {
    if (!oneShot) {
        Debug::LogWarning("AudioSource.PlayOneShot was given no clip");
        return;
    }
    oneShotCount_ += 1;
    lastOneShot_ = oneShot;
    // Reserving the full limit once means later one-shots never reallocate the list.
    if (oneShots_.capacity() < kMaxOneShots) oneShots_.reserve(kMaxOneShots);
    if (oneShots_.size() >= kMaxOneShots) oneShots_.erase(oneShots_.begin());
    // Stores the length rather than the clip, so later changes to the clip do not affect this
    // one-shot.
    oneShots_.push_back(oneShot->SafeLength());
}

bool AudioSource::isPlaying() const { return !paused_ && (playing_ || !oneShots_.empty()); }

void AudioSource::SetTime(float seconds) {
    // Without a clip the range is 0 to 0, so the position becomes 0.
    const double length = clip ? clip->SafeLength() : 0.0;
    position_ = std::clamp(SafeSeconds(seconds), 0.0, length);
}

float AudioSource::EffectiveVolume() const {
    if (mute) return 0.0f;
    const float own = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    return own * AudioListener::volume();
}

void AudioSource::Advance(float unscaledSeconds) {
    const double dt = SafeSeconds(unscaledSeconds);
    if (dt <= 0.0 || paused_ || AudioListener::pause()) return;
    double remaining = dt;
    if (delayed_) {
        if (remaining < delay_) {
            delay_ -= remaining;
            remaining = 0.0;
        } else {
            // The part of the frame left after the delay goes to the clip, so its start does not
            // slip to a frame boundary. With 0.1 s of delay left, a 0.25 s frame and pitch 2, the
            // clip advances 0.15 * 2 = 0.3 s.
            remaining -= delay_;
            delayed_ = false;
            delay_ = 0.0;
            if (clip) {
                playing_ = true;
                playCount_ += 1;
            }
        }
    }
    const double rate = Rate();
    if (playing_) {
        const double length = clip ? clip->SafeLength() : 0.0;
        position_ += remaining * rate;
        if (length <= 0.0) {
            playing_ = false;
            position_ = 0.0;
        } else if (position_ >= length) {
            if (loop) {
                // Keeps the overshoot and copes with several loops in one step: position 2.5 in a
                // 1 s clip becomes 0.5.
                position_ = std::fmod(position_, length);
            } else {
                playing_ = false;
                position_ = 0.0;
            }
        }
    }
    // One-shots use the whole step, not what the delay left over, because PlayDelayed does not
    // postpone them.
    for (double& left : oneShots_) left -= dt * rate;
    std::erase_if(oneShots_, [](double left) { return left <= 0.0; });
}

void AudioSource::OnEnabled() {
    if (playOnAwake && clip) Play();
}

void AudioSource::OnDisabled() { Stop(); }

void AudioSource::OnFrame() {
    // With no current engine the source still advances.
    if (Engine* engine = Engine::Current(); engine && engine->isPaused()) return;
    Advance(Time::unscaledDeltaTime());
}

}  // namespace engine
