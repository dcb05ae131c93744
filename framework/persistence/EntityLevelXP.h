#pragma once
// EntityLevelXP: level and experience of an entity, saved under "levelxp" as
// {"level": level, "xp": xp}.
//
// The next level needs 10 x 2^level experience, worked out in 32-bit float (so from level 125
// on it is infinite and the level stops rising). One AddXP gains at most one level and drops
// any surplus experience.

#include <cstdint>
#include <string>

#include "engine/core/Event.h"
#include "framework/persistence/EntityModule.h"

namespace Tavik::Core {

class EntityLevelXP : public EntityModule {
public:
    engine::Event<> onXPChanged;
    engine::Event<> onLevelUp;
    double xp = 0;
    std::int32_t level = 0;

    void Fields(engine::FieldVisitor& v) override;

    std::string saveKey() override { return "levelxp"; }
    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

    // The experience the next level needs.
    virtual double xp2l() const;
    virtual bool WillLevelUp(double addXP) const { return xp2l() <= xp + addXP; }
    // Adds experience; true when it raised the level. During onLevelUp the level is already
    // the new one and xp still the value from before the call.
    virtual bool AddXP(double amt, bool surpressEvent = false);
    // Sets the experience as given: no level check, no bound.
    virtual void SetXP(double amt, bool surpressEvent = false);
    virtual bool HasLevel(std::int32_t lvl) const { return level >= lvl; }
};

}  // namespace Tavik::Core
