#pragma once
// GameManager: the game's scene singleton. At start it lays out the current level, loads the
// three per-level upgrades and puts the game into the menu; then it follows the round: every
// reset rebuilds the play field, the end of a round switches to the building scene, and every
// level change of an upgrade is saved. It also holds the pre-round boost flags and the object
// group of the current round.
//
// Sections:
//   1. Fields and statics
//   2. Operations
//
// Main thread only.

#include <memory>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/Upgrade.h"
#include "framework/runtime/SafeInstancedComponent.h"

class GenericObjectGroup;
class Level;

class GameManager : public Tavik::Core::SafeInstancedComponent<GameManager> {
public:
    // ---- 1. Fields and statics ----------------------------------------------------------

    engine::Ref<Upgrade> speedUpgrade;
    engine::Ref<Upgrade> timeUpgrade;
    engine::Ref<Upgrade> sizeUpgrade;
    engine::Ref<engine::SceneObject> gameScene;
    engine::Ref<engine::SceneObject> buildingScene;
    float baseObjectSize = 0.25f;
    float autoPlacementSpacing = 0.75f;
    bool useCommonShader = false;
    std::shared_ptr<engine::Material> commonShader;

    static inline std::shared_ptr<GenericObjectGroup> currentObjectGroupInstance;
    // The level whose objects are on the board (set with the group). Per-frame code reads it
    // instead of the saved index, which is a store read.
    static inline engine::Ref<Level> currentObjectGroupLevel;
    static inline bool isMagnetBoostActive = false;
    static inline bool isHoleSizeBoostActive = false;
    static inline bool isIncomeBoostActive = false;
    // Frames per second the game asks of its host.
    static inline int targetFrameRate = 60;

    static Level* currentLevel();
    static Level* nextLevel();
    static GenericObjectGroup* currentObjectGroup();
    static int numPlays();
    static void SetNumPlays(int value);

    // The layout settings of the scene's manager, the defaults without one.
    static float baseObjectSizeValue();
    static float autoPlacementSpacingValue();
    static bool useCommonShaderValue();
    static std::shared_ptr<engine::Material> commonShaderValue();

    // Raised once the start-up is complete (level laid out, upgrades loaded, first reset
    // done); other start-time resets wait for it.
    static inline engine::Event<> onSetUpComplete;
    bool isSetUp() const { return setUp_; }

    // ---- 2. Operations ------------------------------------------------------------------

    void OnStart() override;
    void ShowGameScene();
    void ShowBuildingScene();
    void ShowProgressScene();
    void LoadUpgrades();
    void SaveUpgrades();
    void AddAttemptCount();
    void BeginPlaying() {}
    void TestProgressScreen();

    void Fields(engine::FieldVisitor& v) override;

private:
    bool setUp_ = false;
};
