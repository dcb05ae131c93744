/*
 * Emit fills free slots of a fixed timer array with staggered arrival times; OnFrame counts them
 * down, frees each slot that runs out and raises one event per arrival.
 */
#include "rewards/ui/UICoinParticles.h"

#include "engine/loop/Time.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(BitCoinSDK::UICoinParticles, engine::Component);

namespace BitCoinSDK {

void UICoinParticles::Emit(int count) {
    if (!initialised_) {
        // The array starts zeroed, which would read as occupied, so slots are marked free first.
        timeLeft_.fill(-1.0f);
        initialised_ = true;
    }
    int queued = 0;
    for (float& slot : timeLeft_) {
        if (queued >= count) break;
        if (slot >= 0.0f) continue;
        // With the defaults, three coins get 0.80, 0.83 and 0.86 seconds.
        slot = travelTime + emitInterval * static_cast<float>(queued);
        ++queued;
    }
    inFlight_ += queued;
    emitted_ += queued;
}

void UICoinParticles::OnFrame() {
    if (inFlight_ == 0) return;
    const float dt = engine::Time::deltaTime();
    for (float& slot : timeLeft_) {
        if (slot < 0.0f) continue;
        slot -= dt;
        if (slot <= 0.0f) {
            slot = -1.0f;
            --inFlight_;
            onParticleFinished.Invoke();
        }
    }
}

void UICoinParticles::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("emitInterval", emitInterval);
    v("travelTime", travelTime);
}

}  // namespace BitCoinSDK
