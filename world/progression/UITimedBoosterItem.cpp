/*
 * Binds the screen to one timed booster and lets that booster's events drive it: a begin shows it,
 * an expiry hides it, a value change rewrites the time. OnStart looks the booster up by id and
 * passes it to Init, which replaces any earlier binding.
 */
#include "world/progression/UITimedBoosterItem.h"

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "world/progression/TimedUpgradeManager.h"

ENGINE_REGISTER(UITimedBoosterItem, UIBaseScreen);

void UITimedBoosterItem::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("timedUpgradeID", timedUpgradeID);
    v("icon", icon);
    v("time", time);
    v("affect", affect);
}

TimedUpgrade* UITimedBoosterItem::upgrade() const {
    // The raw pointer cannot tell that its booster is gone, but the manager's handle can, so
    // callers get null instead of a dangling pointer.
    return owner_ ? upgrade_ : nullptr;
}

void UITimedBoosterItem::OnStart() {
    Init(TimedUpgradeManager::Get(timedUpgradeID));
}

void UITimedBoosterItem::Init(TimedUpgrade* booster) {
    // Must run before the two members are overwritten, since it needs the old booster to remove
    // the old subscriptions.
    Unbind();
    upgrade_ = booster;
    owner_ = booster ? TimedUpgradeManager::instance() : nullptr;
    if (!booster) return;
    if (engine::UIImage* image = icon.Get()) image->sprite = booster->icon;
    if (engine::UIText* label = affect.Get()) label->text = booster->affectDescription;
    if (engine::UIText* label = time.Get())
        label->text =
            booster->isActive && !booster->isPermament ? booster->GetTimeLeftString() : std::string();
    const std::string id = timedUpgradeID;
    logSubscription_ = booster->onBegin.Add(this, [id] { engine::Debug::Log(id + " started"); });
    showSubscription_ = booster->onBegin.Add(this, [this] { Show(); });
    hideSubscription_ = booster->onExpire.Add(this, [this] { Hide(); });
    refreshSubscription_ = booster->onValueChanged.Add(this, [this] { RefreshTime(); });
    RefreshTime();
    // The subscriptions above hear only later begins, so a booster already running is shown here.
    if (booster->isActive) Show();
}

void UITimedBoosterItem::RefreshTime() {
    const TimedUpgrade* booster = upgrade();
    engine::UIText* label = time.Get();
    if (!booster || !label) return;
    label->text = booster->isPermament ? std::string() : booster->GetTimeLeftString();
}

void UITimedBoosterItem::Unbind() {
    if (TimedUpgrade* booster = upgrade()) {
        booster->onBegin.Remove(logSubscription_);
        booster->onBegin.Remove(showSubscription_);
        booster->onExpire.Remove(hideSubscription_);
        booster->onValueChanged.Remove(refreshSubscription_);
    }
    logSubscription_ = showSubscription_ = hideSubscription_ = refreshSubscription_ = {};
    upgrade_ = nullptr;
    owner_.Reset();
}

void UITimedBoosterItem::OnDestroyed() {
    // The callbacks capture `this`, so they are removed before the screen goes.
    Unbind();
    UIBaseScreen::OnDestroyed();
}
