/*
 * Sets up repeatable runs of the game scene and plays them with a simulated thumb. The constructor
 * installs a fresh store, a fixed random seed and scripted input, and LoadScene then brings the
 * game to its menu. Each SteerFrame picks a target again, turns the direction to it into a thumb
 * offset and runs one frame. Game statics outlive a test, so they are reset both before and after
 * it.
 */
#include "tests/game/GameSceneFixture.h"

#include <cmath>
#include <limits>

#include "engine/math/Random.h"
#include "engine/physics/FloorOpening.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/render/Screen.h"
#include "engine/resources/Application.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneFile.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/scene/GameUtil.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/meta/HoleSkin.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UITipScreens.h"
#include "game/play/MaterialInstanceManager.h"
#include "game/play/PlayerCharacter.h"
#include "game/content/ShapeMesh.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "rewards/SatsAPI.h"

void ResetGameStatics() {
    GameEvents::state = GameEvents::State::INIT;
    // A test's hook may capture its own locals by reference, so it must not survive into the next
    // test.
    GameEvents::hooks = {};
    GameManager::currentObjectGroupInstance.reset();
    GameManager::currentObjectGroupLevel = nullptr;
    GameManager::isMagnetBoostActive = GameManager::isHoleSizeBoostActive = GameManager::isIncomeBoostActive = false;
    PlayerCharacter::numPiecesCollected = 0;
    PlayerCharacter::moneyCollected = 0.0;
    UIHoleSizeProgress::level = 0;
    MaterialLibrary::Clear();
    MaterialInstanceManager::Clear();
    HoleSkin::ReloadSelection();
    engine::Resources::UnloadAll();
    engine::Physics::autoSimulation = true;
}

GameSceneFixture::GameSceneFixture() {
    // The store comes first: the intro mark below is written to whichever store is current.
    engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
    // The intro panel counts as dismissed, as for a returning player, so that a test plays
    // from its first press; the intro's own tests clear the mark.
    engine::PreferenceStore::Current().SetInt(ScreenFTUE::kPreferenceKey, 1);
    // EXPECT, since a fatal ASSERT cannot be used in a constructor.
    EXPECT_TRUE(engine::Layers::LoadFromFile(engine::Application::assetsFolder() / "project.json").ok());
    engine::Random::InitState(20261227);
    SatsAPI::ResetStaticState();
    ResetGameStatics();
    engine.SetInputSource(&input);
    // On a 1080 by 1920 screen this is (540, 768), below half height.
    pressPoint = {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.4f};
}

GameSceneFixture::~GameSceneFixture() {
    // The input source is a member here and is destroyed before the base's engine, so the engine
    // must let go of it first.
    engine.SetInputSource(nullptr);
    ResetGameStatics();
}

void GameSceneFixture::LoadScene(int levelIndex) {
    // Set before the first frame, which lays out the current level.
    LevelDatabase::SetCurrentLevelIndex(levelIndex);
    auto loaded = engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    ASSERT_EQ(loaded->errorCount, 0);
    Frames(1);
    ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
}

float GameSceneFixture::HorizontalExtent(GenericObject* object) {
    const engine::Vector3 size = GameUtil::GetObjectBoundingBoxSize(object->sceneObject());
    // Radius of the circle around the box seen from above: sizes 3 in x and 4 in z give 2.5.
    // Height plays no part.
    return 0.5f * std::sqrt(size.x * size.x + size.z * size.z);
}

float GameSceneFixture::OpeningRadius() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    auto* opening = hole ? hole->GetComponent<engine::FloorOpening>() : nullptr;
    // Zero without a player or opening, so nothing with a footprint counts as fitting.
    return opening ? opening->worldRadius() : 0.0f;
}

GenericObject* GameSceneFixture::NearestFittingObject() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    if (!hole || !group) return nullptr;
    const engine::Vector3 at = hole->transform()->position();
    const float radius = OpeningRadius();
    GenericObject* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (const auto& ref : group->spawnedObjects) {
        GenericObject* o = ref.Get();
        if (!o || !o->sceneObject()->activeSelf()) continue;
        const engine::Vector3 p = o->transform()->position();
        // Skips objects already sinking through the floor and keeps a 5% margin: a radius of 2
        // accepts extents up to 1.9.
        if (p.y < -0.2f || HorizontalExtent(o) > radius * 0.95f) continue;
        const float d = engine::Vector3::Distance({p.x, 0, p.z}, {at.x, 0, at.z});
        if (d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

void GameSceneFixture::SteerFrame() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    GenericObject* target = NearestFittingObject();
    engine::Vector2 push;
    if (hole && target) {
        engine::Vector3 d = target->transform()->position() - hole->transform()->position();
        d.y = 0.0f;
        const float length = d.magnitude();
        // Full deflection while far, a gentle push when close, so the hole does not overshoot.
        const float strength = std::min(1.0f, length / 1.5f) * 200.0f;
        // World x and z become screen x and y. An offset of (0.45, 0.6) is 0.75 long, so the
        // strength is 100 and the push (60, 80). The guard avoids dividing by zero right above the
        // target.
        if (length > 1e-4f) push = {d.x / length * strength, d.z / length * strength};
    }
    // The first call only presses; its push is unused, and steering starts with the next call.
    if (!pressed) {
        input.Press(pressPoint);
        pressed = true;
    } else {
        // Measured from the press point, not the last position, so pushes do not add up and no
        // target brings the thumb back.
        input.MoveTo(pressPoint + push);
    }
    Frames(1);
}

void GameSceneFixture::Release() {
    input.Release();
    pressed = false;
    Frames(1);
}
