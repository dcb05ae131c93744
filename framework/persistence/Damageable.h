#pragma once
// Damageable: the health module of every health entity. It saves nothing (its JSON is always
// empty): health is set up again from the owner's stats at every start.
//
// This is the part the entity layer relies on (the module, its health fields and the change
// event); damage, healing and status effects build on it.

#include "engine/core/Event.h"
#include "framework/persistence/EntityModule.h"

namespace Tavik::Core {

class Damageable : public EntityModule {
public:
    engine::Event<> onValueChanged;
    bool isInvincible = false;
    double health = 0;
    double maxHealth = 0;

    void Fields(engine::FieldVisitor& v) override;

    bool isDead() const { return health <= 0; }
    // Maximum = max; with alsoSetHP also health = max (else health is left unclamped).
    void SetMaxHealth(double max, bool alsoSetHP = true);
    // Health = amount limited to 0..maximum.
    void SetHealth(double amount);
    static double Clamp(double d, double min, double max);
};

}  // namespace Tavik::Core
