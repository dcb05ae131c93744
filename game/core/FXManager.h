#pragma once
// FXManager: the hole game's effects on top of the framework's: the size-up burst with the
// explosion that rides on the hole, and the other positional effects of the round and the
// end sequence. Each effect's template and creation mode come with the scene.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/progression/BaseFXManager.h"

class FXManager : public Tavik::Core::BaseFXManager {
public:
    PositionEffect legoPieceLand;
    PositionEffect sizeUpEffect;
    PositionEffect timerUpEffect;
    PositionEffect speedUpEffect;
    PositionEffect sizeUpExplosion;
    PositionEffect moneyExplosion;
    PositionEffect customerSuccessEffect;
    PositionEffect customerFailEffect;

    static FXManager* instance() { return instance_.Get(); }

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;

    // The size-up burst at `position`, and its explosion on the hole.
    static void MakeSizeUpEffect(engine::Vector3 position);
    // The size-up burst, and the money explosion on the hole.
    static void MakeMoneyExplosionEffect(engine::Vector3 position);
    static void MakeTimerEffect(engine::Vector3 position);
    static void MakeSpeedEffect(engine::Vector3 position);
    // Above the customer (3.6 up), riding on it.
    static void MakeCustomerSuccessEffect(engine::Transform* t);
    static void MakeCustomerFailEffect(engine::Transform* t);
    static void MakeLegoPieceLandEffect(engine::Vector3 position);

    // How many size-up effects were asked for (the status line and tests read it).
    static inline int sizeUpCount = 0;

private:
    // Plays `explosion` at `position` and puts it on the hole at its fixed local position.
    static void AttachToHole(engine::SceneObject* explosion);
    static void AttachAbove(PositionEffect& effect, engine::Transform* t);

    static inline engine::Ref<FXManager> instance_;
};
