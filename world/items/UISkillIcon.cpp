/*
 * Shows one skill's cooldown and duration as fills, a countdown text and two objects switched on
 * during each, and passes cast requests on to the skill. Refresh binds the icon to a skill and
 * subscribes to its events. From then on OnFrame polls the skill for the fills and the text, while
 * the events switch the two objects. A change of skill has to go through Refresh, because OnFrame
 * follows `skill` but the subscriptions stay with subscribedTo_.
 */
#include "world/items/UISkillIcon.h"

// Sections:
//   1. Registration and fields
//   2. Binding
//   3. Each frame and the countdown
//   4. Casting and the skill's events

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/RemainingTimeText.h"

ENGINE_REGISTER(UISkillIcon, engine::Component, ISkillDisplay);

// ---- 1. Registration and fields ---------------------------------------------------------

void UISkillIcon::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("durationFill", durationFill);
    v("cooldownFill", cooldownFill);
    v("icon", icon);
    v("timer", timer);
    v("lockedOverlay", lockedOverlay);
    v("levelLock", levelLock);
    v("activateDuringSkillDuration", activateDuringSkillDuration);
    v("activateDuringSkillCooldown", activateDuringSkillCooldown);
    v("skill", skill);
    v("selected", selected);
}

void UISkillIcon::OnCreate() {
    // Only logged: Fill skips an unset image, so the icon still works without it.
    if (!cooldownFill) engine::Debug::LogError("UISkillIcon " + sceneObject()->name + " has no cooldownFill");
}

// ---- 2. Binding -------------------------------------------------------------------------

namespace {

void Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(shown);
}

void Fill(const engine::Ref<engine::UIImage>& image, float amount) {
    if (engine::UIImage* i = image.Get()) i->SetFillAmount(amount);
}

}  // namespace

void UISkillIcon::Unbind() {
    // The subscriptions are removed from the skill they were made on, which need not be the one
    // `skill` names now. If that skill is gone, only the stored handles are cleared.
    if (Skill* previous = subscribedTo_.Get()) {
        previous->onCast.Remove(castSubscription_);
        previous->onFinish.Remove(finishSubscription_);
        previous->onReady.Remove(readySubscription_);
    }
    subscribedTo_ = nullptr;
    castSubscription_ = finishSubscription_ = readySubscription_ = {};
}

void UISkillIcon::Refresh(Skill* value) {
    // Comes first so that a Refresh with the same skill again does not leave each handler
    // subscribed twice.
    Unbind();
    skill = value;
    Fill(cooldownFill, 0.0f);
    Fill(durationFill, 0.0f);
    if (engine::UIText* label = timer.Get()) label->text.clear();
    Show(activateDuringSkillCooldown, false);
    Show(activateDuringSkillDuration, false);

    if (!value) {
        if (engine::UIImage* image = icon.Get()) image->SetEnabled(false);
        // Without a skill the duration fill stays full, since OnFrame returns before touching it;
        // the next Refresh empties it again.
        Fill(durationFill, 1.0f);
        return;
    }
    if (engine::UIImage* image = icon.Get()) {
        image->SetEnabled(true);
        image->sprite = value->icon;
    }
    Show(lockedOverlay, value->isLocked());
    if (engine::UIText* label = levelLock.Get()) label->text = std::to_string(value->levelLock);

    castSubscription_ = value->onCast.Add(this, [this] { OnCast(); });
    finishSubscription_ = value->onFinish.Add(this, [this] { OnFinish(); });
    readySubscription_ = value->onReady.Add(this, [this] { OnReady(); });
    subscribedTo_ = value;
}

// ---- 3. Each frame and the countdown ----------------------------------------------------

void UISkillIcon::OnFrame() {
    Skill* shown = skill.Get();
    if (!shown) return;
    // isReady decides here, not the cooldown reading, because ResetCooldown makes the reading show
    // a finished cooldown while isReady is still false.
    if (shown->isReady) {
        Fill(cooldownFill, 0.0f);
        if (engine::UIText* label = timer.Get()) label->text.clear();
    } else {
        // The fill is the part still to wait: 3 seconds into a cooldown of 12 it is 1 - 0.25 =
        // 0.75, and it shrinks towards 0.
        Fill(cooldownFill, 1.0f - shown->cooldownDt());
        if (engine::UIText* label = timer.Get()) label->text = GetTimeLeftString();
    }
    if (shown->isActive) {
        Fill(durationFill, 1.0f - shown->durationDt());
    } else if (engine::UIImage* image = durationFill.Get(); image && image->fillAmount() > 0.0f) {
        image->SetFillAmount(0.0f);
    }
}

std::string UISkillIcon::GetTimeLeftString() {
    Skill* shown = skill.Get();
    if (!shown || shown->isReady) return {};
    return Tavik::Core::MinutesSecondsText(shown->cooldownSecondsLeft());
}

// ---- 4. Casting and the skill's events --------------------------------------------------

void UISkillIcon::Cast() {
    Skill* shown = skill.Get();
    if (!shown) return;
    // The lock is read from the overlay, as Refresh last set it from isLocked, and not from the
    // skill itself.
    if (engine::SceneObject* overlay = lockedOverlay.Get(); overlay && overlay->activeSelf()) return;
    shown->Cast(std::nullopt, false);
}

// Both objects go on together but come off separately: OnFinish hides the duration one and OnReady
// the cooldown one, in whichever order the cast's two timers end.
void UISkillIcon::OnCast() {
    Show(activateDuringSkillCooldown, true);
    Show(activateDuringSkillDuration, true);
}

void UISkillIcon::OnFinish() { Show(activateDuringSkillDuration, false); }

void UISkillIcon::OnReady() { Show(activateDuringSkillCooldown, false); }
