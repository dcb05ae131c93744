/*
 * Keeps an upgrade button's label in step with its upgrade. OnStart subscribes Refresh to level
 * changes and calls it once itself; cnt tells that first call from the later ones, which also play
 * an effect at the player.
 */
#include "game/screens/UIUpgradeTitle.h"

#include <algorithm>
#include <cctype>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "engine/ui/UIText.h"
#include "framework/data/Upgrade.h"
#include "game/core/FXManager.h"
#include "game/play/PlayerCharacter.h"

ENGINE_REGISTER(UIUpgradeTitle, engine::Component);

std::string UIUpgradeTitle::TitleOf(const Upgrade& upgrade) {
    if (upgrade.level() <= 0) return upgrade.displayName;
    return upgrade.displayName + " (" + upgrade.GetAffectString() + ")";
}

void UIUpgradeTitle::OnStart() {
    title = GetComponent<engine::UIText>();
    if (Upgrade* u = upgrade.Get()) u->onLevelChanged.Add(this, [this] { Refresh(); });
    // cnt is still 0 here, so this call sets the text without an effect. The increment has to come
    // after it.
    Refresh();
    ++cnt;
}

void UIUpgradeTitle::Refresh() {
    const Upgrade* u = upgrade.Get();
    if (!u) return;
    if (title) title->text = TitleOf(*u);
    if (cnt == 0) return;
    const PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    if (!hole) return;
    const engine::Vector3 at = hole->transform()->position() + engine::Vector3(0.0f, 0.5f, 0.0f);
    // The effect depends on name, not displayName, so changing the visible text does not alter it.
    std::string name = u->name;
    // unsigned char matters: std::tolower is undefined for negative char values.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.find("time") != std::string::npos) FXManager::MakeTimerEffect(at);
    else if (name.find("speed") != std::string::npos) FXManager::MakeSpeedEffect(at);
    else FXManager::MakeSizeUpEffect(at);
}

void UIUpgradeTitle::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("upgrade", upgrade);
}
