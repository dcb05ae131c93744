#include "app/GameStatus.h"

#include <cstdio>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/SceneFile.h"
#include "game/GameEvents.h"
#include "game/HoleSkin.h"
#include "game/MaterialInstanceManager.h"
#include "game/ShapeMesh.h"
#include "game/GameManager.h"
#include "game/GenericObjectGroup.h"
#include "game/Level.h"
#include "game/LevelDatabase.h"
#include "game/PlayerCharacter.h"
#include "game/UIHoleSizeProgress.h"
#include "game/UIHudTimer.h"

namespace hole {

namespace {

const char* StateName(GameEvents::State state) {
    for (const auto& entry : EnumNamesOf(state))
        if (entry.value == static_cast<int>(state)) return entry.name;
    return "?";
}

}  // namespace

bool LoadGameScene() {
    // A process may run the host more than once (tests do): each run starts a fresh round.
    GameEvents::state = GameEvents::State::INIT;
    GameManager::currentObjectGroupInstance.reset();
    GameManager::currentObjectGroupLevel = nullptr;
    MaterialLibrary::Clear();
    MaterialInstanceManager::Clear();
    HoleSkin::ReloadSelection();
    auto loaded = engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json");
    if (!loaded) {
        engine::Debug::LogError("hole: the game scene does not load: " + loaded.error());
        return false;
    }
    if (loaded->errorCount > 0)
        engine::Debug::LogError("hole: the game scene loaded with " + std::to_string(loaded->errorCount) + " problem(s)");
    return true;
}

std::string GameStatusLine() {
    Level* level = GameManager::currentLevel();
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    const int total = group ? group->totalNumObjects() : 0;
    const int left = group ? group->numCollectedObjects() : 0;
    UIHudTimer* timer = UIHudTimer::instance.Get();
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    const std::string timeLeft = timer && timer->timer ? timer->timer->text : std::string("-");
    char line[256];
    std::snprintf(line, sizeof line, "state %s, level %d (%s), time %s, hole %d (%.2f), money %.0f, objects %d/%d",
                  StateName(GameEvents::state), LevelDatabase::currentLevelIndex() + 1,
                  level ? level->type.c_str() : "-", timeLeft.c_str(), static_cast<int>(UIHoleSizeProgress::level),
                  hole ? hole->transform()->localScale().x : 0.0f, PlayerCharacter::moneyCollected, left, total);
    return line;
}

}  // namespace hole
