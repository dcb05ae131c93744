#pragma once
// UITimedBoosterItem: a small screen showing one timed booster (its icon, its effect text and
// the time left) that shows itself while the booster runs and hides when it expires.

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/ui/UIBaseScreen.h"
#include "world/progression/TimedUpgrade.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class TimedUpgradeManager;

class UITimedBoosterItem : public UIBaseScreen {
public:
    std::string timedUpgradeID;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> time;
    // Optional.
    engine::Ref<engine::UIText> affect;

    void Fields(engine::FieldVisitor& v) override;

    // The booster shown; null for an id the manager does not register (or once it is gone).
    TimedUpgrade* upgrade() const;

    // Binds to the booster of timedUpgradeID.
    void OnStart() override;
    // Shows the booster and follows it; null shows nothing and follows nothing.
    void Init(TimedUpgrade* upgrade);
    // The time left, or nothing for a permanent booster.
    virtual void RefreshTime();
    void OnDestroyed() override;

private:
    void Unbind();

    TimedUpgrade* upgrade_ = nullptr;
    // The manager that owns the booster: the booster lives as long as it does.
    engine::Ref<TimedUpgradeManager> owner_;
    engine::Subscription logSubscription_;
    engine::Subscription showSubscription_;
    engine::Subscription hideSubscription_;
    engine::Subscription refreshSubscription_;
};
