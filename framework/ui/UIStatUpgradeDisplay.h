#pragma once
// UIStatUpgradeDisplay: a text showing the stats a stat upgrade gives at its current level,
// refreshed on every level event while the display is enabled.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIText.h"
#include "framework/data/StatUpgrade.h"

class UIStatUpgradeDisplay : public engine::Component {
public:
    engine::Ref<StatUpgradeScriptable> upgrade;
    engine::Ref<engine::UIText> affect;

    void Fields(engine::FieldVisitor& v) override;

    void OnEnabled() override;
    void OnDisabled() override;

    // The affect text becomes the upgrade's complete stat text, or empty without an upgrade.
    void Refresh();
    // Shows another upgrade. The level subscription stays with the upgrade the display was
    // enabled with until it is disabled.
    void SetUpgrade(StatUpgradeScriptable* value);

private:
    engine::Ref<StatUpgradeScriptable> subscribedUpgrade_;
    engine::Subscription subscription_;
};
