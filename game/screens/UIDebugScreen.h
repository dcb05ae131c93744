#pragma once
// UIDebugScreen: the developer panel: win or fail the round, step to the next or previous
// level, reset the upgrades, set the money to nothing or to a million, and the current level's
// name. It is a developer's tool: it exists only while the debug setting is on (the one the
// reward client's debug buttons use). Otherwise it hides its object at creation and refuses
// every button with a warning, so a player never reaches it.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class UIText;
}

class UIDebugScreen : public engine::Component {
public:
    engine::Ref<engine::UIText> levelName;

    void OnCreate() override;
    void OnFrame() override;

    void OnClickCompleteLevel();
    void OnClickFailLevel();
    void OnClickNextLevel();
    // Stops at the first level: there is no level before it.
    void OnClickPreviousLevel();
    void ResetUpgrades();
    void ZeroPlayerMoney();
    void Give1MilDollars();

    void Fields(engine::FieldVisitor& v) override;

private:
    static bool Allowed();
};
