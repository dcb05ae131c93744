#pragma once
// Level: one play field: which objects the hole has to swallow and how many of each, the
// environment they are laid out in, its colours, the food and vehicle theme of the end
// sequence, the curves that let the hole grow faster on big levels, and the marker points of
// sats gifts. Also the references to levels and the display texts of the themes.
//
// Sections:
//   1. Themes (FoodType, VehicleType and their display texts)
//   2. Level
//   3. LevelReference
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseScriptableTypeReference.h"
#include "game/content/Curves.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"

class GenericObjectPlacer;

// ---- 1. Themes --------------------------------------------------------------------------

enum class FoodType : std::int32_t {
    BURGER = 0, HOTDOG = 1, ICE_CREAM = 2, PIZZA = 3, DONUT = 4, COFFEE = 5,
    BRONZE = 6, SILVER = 7, GOLD = 8, CRYPTO = 9, DIAMOND = 10, OBSIDIAN = 11,
};
enum class VehicleType : std::int32_t { OLDBANGER = 0, JEEP = 1, MINIVAN = 2, ARMOREDVAN = 3, SPORTSCAR = 4, LORRY = 5 };
std::span<const engine::EnumEntry> EnumNamesOf(FoodType);
std::span<const engine::EnumEntry> EnumNamesOf(VehicleType);

struct FoodTypeExtensions {
    static std::string ToCustomString(FoodType type);
};
struct VehicleTypeExtensions {
    static std::string ToCustomString(VehicleType type);
};

// ---- 2. Level ---------------------------------------------------------------------------

class Level : public Tavik::Core::BaseComponentType {
public:
    enum class ObjectPlacementMode : std::int32_t { RANDOMISED_AUTO = 0, MANUAL = 1 };

    struct ObjectSpawn {
        GenericObjectReference obj;
        std::int32_t number = 1;
        void Fields(engine::FieldVisitor& v) {
            v("obj", obj);
            v("number", number);
        }
    };

    bool hasEasyMode = false;
    engine::Ref<Level> alternativeLevel;
    std::shared_ptr<engine::Sprite> stall;
    std::shared_ptr<engine::Sprite> vehicle;
    std::shared_ptr<engine::Sprite> foodItemIcon;
    bool lastOne = false;
    FoodType foodType = FoodType::BURGER;
    VehicleType vehicleType = VehicleType::OLDBANGER;
    std::string FoodName;
    // In order; an entry's position is also the size group of its objects.
    std::vector<ObjectSpawn> objects;
    engine::Ref<engine::SceneObject> environment;
    engine::Color floorColor = engine::Color::white();
    engine::Color gridColor = engine::Color::white();
    engine::Color wallColor = engine::Color::white();
    engine::Color outsideColor = engine::Color::white();
    engine::Color holeFadeColor = engine::Color::white();
    bool usesScaleExpo = false;
    FloatCurve scaleExoCurve;
    FloatCurve cameraScaleCurve;
    std::vector<engine::Ref<engine::Transform>> SATsGiftPotentialSpawnMarkers;
    ObjectPlacementMode placementMode = ObjectPlacementMode::RANDOMISED_AUTO;
    GenericObjectGroup objectGroup;

    // Position in the level database's list; -1 when not in it.
    int levelIndex() const;
    int numAttempts() const;
    void SetNumAttempts(int value);
    float bestScore() const;
    void SetBestScore(float value);
    int levelLiteral() const;
    void SetLevelLiteral(int value);
    GenericObjectPlacer* environmentObjectPlacer() const;
    std::vector<engine::Transform*> placementPoints() const;

    // Applies the colours and lays out the objects.
    void OnActivate();
    void SpawnObjectsInEnvironment();
    std::shared_ptr<GenericObjectGroup> CreateObjectGroup(engine::Transform* parent);

    // Editor tools.
    void GenerateNewPlacementPoints();
    void ClearPlacementPoints();
    void CreatePlacementPoints();
    void DestroyPlacementPoints() { ClearPlacementPoints(); }

    void Fields(engine::FieldVisitor& v) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(Level::ObjectPlacementMode);

// ---- 3. LevelReference ------------------------------------------------------------------

class LevelReference : public Tavik::Core::BaseComponentTypeReference<Level> {
public:
    using BaseComponentTypeReference::BaseComponentTypeReference;
    Level* data() override;
};
