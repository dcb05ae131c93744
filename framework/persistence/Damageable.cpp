#include "framework/persistence/Damageable.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::Damageable, Tavik::Core::EntityModule);

namespace Tavik::Core {

void Damageable::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("isInvincible", isInvincible);
    v("health", health);
    v("maxHealth", maxHealth);
}

void Damageable::SetMaxHealth(double max, bool alsoSetHP) {
    maxHealth = max;
    if (alsoSetHP) health = max;
    onValueChanged.Invoke();
}

void Damageable::SetHealth(double amount) {
    health = Clamp(amount, 0, maxHealth);
    onValueChanged.Invoke();
}

double Damageable::Clamp(double d, double min, double max) {
    if (d < min) return min;
    if (d > max) return max;
    return d;
}

}  // namespace Tavik::Core
