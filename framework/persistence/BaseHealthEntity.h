#pragma once
// BaseHealthEntity: an entity that always carries a health module (Damageable). At creation
// it registers the module (found on the object or below it, else added) and then loads the
// record.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "framework/persistence/Damageable.h"
#include "framework/persistence/Entity.h"

namespace Tavik::Core {

class BaseHealthEntity : public Entity {
public:
    // The maximum health that the character chain gives the health module.
    std::int32_t baseHealth = 100;
    // The colour of floating damage numbers over this entity.
    engine::Color damageNumberColor{1, 0, 0, 1};

    void Fields(engine::FieldVisitor& v) override;

    Damageable* health() const { return health_.Get(); }

    // Registers the health module, then loads; the base OnCreate is not called (it would
    // load a second time).
    void OnCreate() override;

protected:
    void SetHealth(Damageable* module) { health_ = module; }

private:
    engine::Ref<Damageable> health_;
};

}  // namespace Tavik::Core
