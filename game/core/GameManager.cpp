/*
 * Switches the game between the play field, the building scene and the progress view in answer to
 * the game's round events. OnStart does the wiring in a fixed order: scene, saved upgrades, save
 * and size listeners, first reset, the remaining listeners, then the signal that set-up is
 * complete. Upgrade levels travel between the store and the three upgrades as one JSON record. The
 * static layout getters answer with a fallback when no manager is in the scene.
 */
#include "game/core/GameManager.h"

#include "engine/log/Debug.h"
#include "engine/serialization/Json.h"
#include "framework/persistence/Database.h"
#include "game/core/FXManager.h"
#include "game/core/GameEvents.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/play/SimpleCameraFollow.h"
#include "game/play/SimpleUIJoystick.h"
#include "game/core/SoundManager.h"
#include "services/AnalyticsManager.h"

using TavikAnalytics::SlabwellAnalyticsManager;

ENGINE_REGISTER(GameManager, engine::Component);

using Tavik::Core::Database;

Level* GameManager::currentLevel() { return LevelDatabase::currentLevel(); }
Level* GameManager::nextLevel() { return LevelDatabase::nextLevel(); }

// Points into the level itself, so the pointer is good only as long as that level is. It is not
// the shared currentObjectGroupInstance.
GenericObjectGroup* GameManager::currentObjectGroup() {
    Level* level = currentLevel();
    return level ? &level->objectGroup : nullptr;
}

// A missing or unreadable count gives 0.
int GameManager::numPlays() {
    auto read = Database::TryRead<std::int32_t>("stats", "plays", "0");
    return read ? read.value() : 0;
}
void GameManager::SetNumPlays(int value) { Database::Write<std::int32_t>("stats", "plays", value); }

// The fallback repeats the default in the class. Change both together, or the size will depend on
// whether a manager exists.
float GameManager::baseObjectSizeValue() {
    GameManager* m = instance();
    return m ? m->baseObjectSize : 0.25f;
}
float GameManager::autoPlacementSpacingValue() {
    GameManager* m = instance();
    return m ? m->autoPlacementSpacing : 0.75f;
}
bool GameManager::useCommonShaderValue() {
    GameManager* m = instance();
    return m && m->useCommonShader;
}
std::shared_ptr<engine::Material> GameManager::commonShaderValue() {
    GameManager* m = instance();
    return m ? m->commonShader : nullptr;
}

void GameManager::OnStart() {
    // The host paces its frames by this rate.
    targetFrameRate = 60;
    // A won level starts afresh: its best share of a failed round is forgotten.
    GameEvents::hooks.resetCurrentLevelBestScore = [] {
        // The level is looked up when the hook runs, so it is the one current at that moment and
        // not the one at start-up.
        if (Level* level = currentLevel()) level->SetBestScore(0.0f);
    };
    // Called directly because the listener that does this on a reset is added only after the first
    // reset below.
    ShowGameScene();
    // Loading raises a level change for each upgrade. It runs before the listeners below are
    // added, so restoring levels does not write the record back, play the upgrade sound, show the
    // size effect or report a purchase.
    LoadUpgrades();
    for (Upgrade* upgrade : {speedUpgrade.Get(), timeUpgrade.Get(), sizeUpgrade.Get()})
        if (upgrade) upgrade->onLevelChanged.Add(this, [this] { SaveUpgrades(); });
    if (sizeUpgrade) {
        // Level 0 is skipped, scale refresh included. From level 1 on the hole is rescaled first,
        // then the effect is placed half a unit from its position along its own up axis.
        sizeUpgrade->onLevelChanged.Add(this, [this] {
            if (!sizeUpgrade || sizeUpgrade->level() <= 0) return;
            PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
            if (!hole) return;
            hole->RefreshScale();
            FXManager::MakeSizeUpEffect(hole->transform()->position() + hole->transform()->up() * 0.5f);
        });
    }
    GameEvents::EnterReset(false);
    // Added after the first reset, so level changes raised during start-up are not counted as
    // purchases.
    if (speedUpgrade) speedUpgrade->onLevelChanged.Add(this, [] { SlabwellAnalyticsManager::OnBuyUpgrade("SpeedUpgrade"); });
    if (timeUpgrade) timeUpgrade->onLevelChanged.Add(this, [] { SlabwellAnalyticsManager::OnBuyUpgrade("TimeUpgrade"); });
    if (sizeUpgrade) sizeUpgrade->onLevelChanged.Add(this, [] { SlabwellAnalyticsManager::OnBuyUpgrade("SizeUpgrade"); });
    GameEvents::onLevelFail.Add(this, [this] { ShowBuildingScene(); });
    GameEvents::onLevelFail.Add(this, [this] { AddAttemptCount(); });
    GameEvents::onLevelWin.Add(this, [this] { ShowBuildingScene(); });
    GameEvents::onReset.Add(this, [this] { ShowGameScene(); });
    GameEvents::onEnterGameplay.Add(this, [this] { BeginPlaying(); });
    GameEvents::onEnterProgressReview.Add(this, [this] { ShowProgressScene(); });
    // Set ahead of the event, so a listener that asks isSetUp() already gets true.
    setUp_ = true;
    onSetUpComplete();
}

// Runs at start and on each later reset, so a boost does not outlive its round: it has to be
// switched on after this call.
void GameManager::ShowGameScene() {
    isMagnetBoostActive = false;
    isHoleSizeBoostActive = false;
    isIncomeBoostActive = false;
    if (gameScene) gameScene->SetActive(true);
    if (buildingScene) buildingScene->SetActive(false);
    // Hiding comes before activation; the other way round it would act on the level just
    // activated.
    if (LevelDatabase* database = LevelDatabase::instance()) database->HideLevels();
    if (Level* level = currentLevel()) level->OnActivate();
    engine::Debug::Log("pgp");
    if (SimpleUIJoystick* joystick = SimpleUIJoystick::instance()) joystick->SetEnabled(true);
    if (SimpleCameraFollow* camera = SimpleCameraFollow::instance()) camera->ApplyPreset("default");
}

// Leaves the joystick as it was, unlike ShowProgressScene, which disables it until ShowGameScene
// runs.
void GameManager::ShowBuildingScene() {
    if (gameScene) gameScene->SetActive(false);
    if (buildingScene) buildingScene->SetActive(true);
}

void GameManager::ShowProgressScene() {
    if (gameScene) gameScene->SetActive(false);
    if (buildingScene) buildingScene->SetActive(false);
    if (SimpleUIJoystick* joystick = SimpleUIJoystick::instance()) joystick->SetEnabled(false);
}

// Works in three passes: reset, read, notify. The reset gives an upgrade without a saved entry a
// known level instead of the one it had. The notice waits until all three are read because
// SaveUpgrades writes them together: raised earlier, on a later call of this method, it could
// store an upgrade still at its reset level.
void GameManager::LoadUpgrades() {
    for (Upgrade* upgrade : {speedUpgrade.Get(), timeUpgrade.Get(), sizeUpgrade.Get()})
        if (upgrade) upgrade->ResetLevel(false);
    auto read = Database::TryRead<engine::JsonNode>("upgrades", "level", "{}");
    if (!read) engine::Debug::LogWarning("GameManager: the saved upgrades do not read (" + read.error() + ")");
    const engine::JsonNode saved = read ? read.value() : engine::JsonNode::object();
    // Saved data that parses but is not an object, such as a list, is ignored and the upgrades
    // stay reset. A missing key does the same for its upgrade alone.
    if (saved.is_object()) {
        const std::pair<const char*, Upgrade*> entries[] = {
            {"speed", speedUpgrade.Get()}, {"time", timeUpgrade.Get()}, {"size", sizeUpgrade.Get()}};
        for (const auto& [key, upgrade] : entries) {
            auto it = saved.find(key);
            if (upgrade && it != saved.end()) upgrade->DeserializeJSON(*it);
        }
    }
    for (Upgrade* upgrade : {speedUpgrade.Get(), timeUpgrade.Get(), sizeUpgrade.Get()})
        if (upgrade) upgrade->RaiseOnLevelChanged();
}

void GameManager::SaveUpgrades() {
    engine::JsonNode record = engine::JsonNode::object();
    const std::pair<const char*, Upgrade*> entries[] = {
        {"speed", speedUpgrade.Get()}, {"time", timeUpgrade.Get()}, {"size", sizeUpgrade.Get()}};
    // The record gets all three keys whichever upgrade changed. An unset upgrade is written as an
    // empty object, which replaces what was saved under its key.
    for (const auto& [key, upgrade] : entries) record[key] = upgrade ? upgrade->SerializeJSON() : engine::JsonNode::object();
    Database::Write<engine::JsonNode>("upgrades", "level", record);
    SoundManager::PlaySound("upgrade");
}

void GameManager::AddAttemptCount() {
    if (Level* level = currentLevel()) level->SetNumAttempts(level->numAttempts() + 1);
}

void GameManager::TestProgressScreen() { GameEvents::EnterProgressReview(); }

void GameManager::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("speedUpgrade", speedUpgrade);
    v("timeUpgrade", timeUpgrade);
    v("sizeUpgrade", sizeUpgrade);
    v("gameScene", gameScene);
    v("buildingScene", buildingScene);
    v("baseObjectSize", baseObjectSize);
    v("autoPlacementSpacing", autoPlacementSpacing);
    v("useCommonShader", useCommonShader);
    v("commonShader", commonShader);
}
