#pragma once
// BaseEnemyCharacter: an AI character that keeps itself in a registry while enabled, waits
// until the local player comes within reach, walks up to the player, attacks with its
// equipped weapon, and dies by playing "Death" and removing itself.
//
// The cycle (every job at priority 0, refused while another job is current):
//   WaitForTarget     a WaitJob asking DoWaitForTarget once per frame, then OnFoundTarget;
//   DoWaitForTarget   true once a weapon is worn and a live, unfrozen local player is closer
//                     than aggroRadius (strictly), who then becomes the target;
//   OnFoundTarget     a MoveToObjectJob up to the target within the weapon's attackDistance,
//                     then OnArriveAtTarget;
//   OnArriveAtTarget  the weapon's attack, which hands control back to OnFoundTarget.
// A target that died, froze or went away, or a weapon taken off between two steps, sends the
// enemy back to waiting. An enemy without an equipment module reports it once and waits.
//
// Death: every job is cancelled, the agent stops and is switched off, and "Death" plays with
// the destruction of the enemy's object as its completion. The object is also destroyed on
// real time, deathGraceSeconds after the clip's own length (at once without a clip), so an
// enemy whose clip never reports its end does not stay; a death serial keeps a fallback from
// acting for an earlier death.

#include <cstdint>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "world/characters/BaseAICharacter.h"
#include "world/characters/BasePlayerCharacter.h"

namespace Tavik::Core {

class BaseEnemyCharacter : public BaseAICharacter {
public:
    // The enabled enemies, in order of enabling.
    static inline std::vector<engine::Ref<BaseEnemyCharacter>> objects;

    // World units within which the player is noticed.
    float aggroRadius = 3.0f;
    // Kept for scenes; nothing here reads it.
    float weaponBaseDamage = 5.0f;
    // The player being chased.
    engine::Ref<BasePlayerCharacter> target;
    // Real seconds after the death clip's length at which the enemy goes even if the clip
    // never reported its end.
    float deathGraceSeconds = 1.0f;

    // The registered enemy nearest to `point` (the first registered on equal distances),
    // skipping dead ones when isNotDead; none when there is none.
    static BaseEnemyCharacter* FindNearest(engine::Vector3 point, bool isNotDead = true);

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnDeath() override;

    void OnEnabled() override;
    void OnDisabled() override;
    virtual void WaitForTarget();
    virtual bool DoWaitForTarget();
    virtual void OnFoundTarget();
    virtual void OnArriveAtTarget();

private:
    // Whether the target can still be chased: there, alive and not frozen.
    bool TargetIsFair() const;

    std::uint64_t deathCount_ = 0;
    bool reportedNoEquipment_ = false;
};

}  // namespace Tavik::Core
