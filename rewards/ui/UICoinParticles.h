#pragma once
// UICoinParticles: the interface's coin emitter. Each emitted coin flies to its target (the
// sats counter) and reports its arrival; coins leave `emitInterval` apart and travel
// `travelTime` seconds of game time. The flight itself is drawn by nothing on this machine:
// only the arrivals matter to the counter. The pool of flights is made once, so emitting and
// flying allocate nothing once warm.

#include <array>
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace BitCoinSDK {

class UICoinParticles : public engine::Component {
public:
    static constexpr int kMaxCoins = 64;

    float emitInterval = 0.03f;
    float travelTime = 0.8f;

    // One call per coin that reached the counter.
    engine::Event<> onParticleFinished;

    // Sends `count` coins (beyond the pool's free room they are dropped).
    void Emit(int count);
    int inFlight() const { return inFlight_; }
    // Coins emitted since creation.
    std::int64_t emittedCount() const { return emitted_; }

    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    std::array<float, kMaxCoins> timeLeft_{};  // per slot: game seconds until arrival; <0: free
    int inFlight_ = 0;
    std::int64_t emitted_ = 0;
    bool initialised_ = false;
};

}  // namespace BitCoinSDK
