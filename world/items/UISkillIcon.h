#pragma once
// UISkillIcon: the cast button of one skill, with a cooldown fill, a duration fill, a
// countdown and a lock overlay. Pressing it (Cast) casts the bound skill unless the lock
// overlay is shown.
//
// The icon follows the bound skill's events only: binding another skill (or none) ends the
// old subscriptions, and they are tied to the icon, so a destroyed icon is never called.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "world/items/ISkillDisplay.h"
#include "world/items/Skill.h"

namespace engine {
class SceneObject;
class UIImage;
class UIText;
}  // namespace engine

class UISkillIcon : public engine::Component, public ISkillDisplay {
public:
    engine::Ref<engine::UIImage> durationFill;
    // Required: an icon without it logs an error and leaves the cooldown unshown.
    engine::Ref<engine::UIImage> cooldownFill;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> timer;
    engine::Ref<engine::SceneObject> lockedOverlay;
    engine::Ref<engine::UIText> levelLock;
    engine::Ref<engine::SceneObject> activateDuringSkillDuration;
    engine::Ref<engine::SceneObject> activateDuringSkillCooldown;
    // The shown skill.
    engine::Ref<Skill> skill;
    bool selected = false;

    void Fields(engine::FieldVisitor& v) override;

    void Refresh(Skill* value) override;
    // Casts the bound skill (no position, not forced); nothing without a skill or while locked.
    void Cast();
    void Select(bool value) { selected = value; }
    bool isSelected() const { return selected; }
    // "m:ss" of the cooldown left (whole hours are not shown); empty while the skill is ready.
    std::string GetTimeLeftString();

    void OnCast();
    void OnFinish();
    void OnReady();

    void OnCreate() override;
    void OnFrame() override;

private:
    void Unbind();

    engine::Ref<Skill> subscribedTo_;
    engine::Subscription castSubscription_;
    engine::Subscription finishSubscription_;
    engine::Subscription readySubscription_;
};
