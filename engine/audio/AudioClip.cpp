/*
 * Builds clip descriptions from either a sample count or a duration, storing the length in seconds
 * and deriving the sample count on request.
 */
#include "engine/audio/AudioClip.h"

#include <cmath>
#include <utility>

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::AudioClip, engine::DataAsset);

namespace engine {

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency) {
    auto clip = std::make_unique<AudioClip>();
    clip->name = std::move(name);
    clip->channels = channels > 0 ? channels : 1;
    clip->frequency = frequency > 0 ? frequency : 44100;
    // Uses the rate already corrected above, so the divisor is never zero: 22050 samples at rate 0
    // become 22050 / 44100 = 0.5 seconds.
    clip->length = lengthSamples > 0 ? static_cast<float>(static_cast<double>(lengthSamples) / clip->frequency) : 0.0f;
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::CreateWithLength(std::string name, float seconds, int channels, int frequency) {
    auto clip = Create(std::move(name), 0, channels, frequency);
    clip->length = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    return clip;
}

int AudioClip::samples() const {
    // The public fields can change after creation, so length and rate are checked again here.
    const double n = static_cast<double>(SafeLength()) * (frequency > 0 ? frequency : 44100);
    return n < 2147483647.0 ? static_cast<int>(std::lround(n)) : 2147483647;
}

float AudioClip::SafeLength() const { return std::isfinite(length) && length > 0.0f ? length : 0.0f; }

}  // namespace engine
