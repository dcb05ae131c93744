#pragma once
// AudioClip: a sound's description: its length, channels and sample rate. Headless the engine
// plays no samples, so a clip is only its timing; an AudioSource plays it for exactly its
// length (at its pitch), which is what the game's timing depends on.

#include <memory>
#include <string>

#include "engine/scene/DataAsset.h"

namespace engine {

class AudioClip : public DataAsset {
public:
    float length = 0.0f;  // seconds
    int channels = 1;
    int frequency = 44100;  // samples per second

    // A clip of `lengthSamples` samples per channel. Non-positive channel counts and rates are
    // taken as 1 and 44100.
    static std::unique_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency);
    // A clip of the given length in seconds.
    static std::unique_ptr<AudioClip> CreateWithLength(std::string name, float seconds, int channels = 1,
                                                       int frequency = 44100);

    // Samples per channel.
    int samples() const;
    // The length as a safe number: never negative, never NaN.
    float SafeLength() const;

    void Fields(FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("length", length);
        v("channels", channels);
        v("frequency", frequency);
    }
};

}  // namespace engine
