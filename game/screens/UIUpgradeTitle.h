#pragma once
// UIUpgradeTitle: the name label of an upgrade button. It shows the upgrade's display name,
// and once the upgrade has a level its current effect in parentheses ("Speed (+10%)"). Every
// refresh after the first one at start comes from a purchase, and plays the upgrade's effect
// half a unit above the hole: the timer effect for a time upgrade, the speed effect for a
// speed upgrade, the size-up effect for any other.
//
// Main thread only.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class UIText;
}
class Upgrade;

class UIUpgradeTitle : public engine::Component {
public:
    engine::Ref<Upgrade> upgrade;
    // The label's own text, taken at start.
    engine::Ref<engine::UIText> title;
    // Refreshes made at start (the later ones are purchases).
    int cnt = 0;

    void OnStart() override;
    void Refresh();

    // The label's text for the upgrade as it is now.
    static std::string TitleOf(const Upgrade& upgrade);

    void Fields(engine::FieldVisitor& v) override;
};
