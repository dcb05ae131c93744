/*
 * Turns a level's data into a playable field and keeps its saved statistics. OnActivate swaps the
 * level's own object for its environment, colours it and spawns the objects; the resulting group
 * is handed to GameManager for the round. The placement tools build the same kind of group under
 * the level itself and record it in objectGroup, which the manual mode later copies. Numbers pass
 * through Database under keys made from the level's type.
 */
#include "game/content/Level.h"

#include "engine/log/Debug.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Objects.h"
#include "framework/persistence/Database.h"
#include "framework/scene/GameUtil.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectPlacer.h"
#include "game/content/LevelDatabase.h"

ENGINE_REGISTER(Level, Tavik::Core::BaseComponentType);

using Tavik::Core::Database;

// ---- 1. Themes --------------------------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(FoodType) {
    // The returned span only points at this array, so the array must be static to outlive the
    // call. Its numbers have to match the enumerators' values.
    static constexpr engine::EnumEntry names[] = {
        {"BURGER", 0}, {"HOTDOG", 1}, {"ICE_CREAM", 2}, {"PIZZA", 3}, {"DONUT", 4},    {"COFFEE", 5},
        {"BRONZE", 6}, {"SILVER", 7}, {"GOLD", 8},      {"CRYPTO", 9}, {"DIAMOND", 10}, {"OBSIDIAN", 11}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(VehicleType) {
    static constexpr engine::EnumEntry names[] = {{"OLDBANGER", 0},  {"JEEP", 1},      {"MINIVAN", 2},
                                                  {"ARMOREDVAN", 3}, {"SPORTSCAR", 4}, {"LORRY", 5}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(Level::ObjectPlacementMode) {
    static constexpr engine::EnumEntry names[] = {{"RANDOMISED_AUTO", 0}, {"MANUAL", 1}};
    return names;
}

std::string FoodTypeExtensions::ToCustomString(FoodType type) {
    switch (type) {
        case FoodType::BURGER: return "Burger";
        case FoodType::HOTDOG: return "Hot Dog";
        case FoodType::ICE_CREAM: return "Ice Cream";
        case FoodType::PIZZA: return "Pizza";
        case FoodType::DONUT: return "Donut";
        case FoodType::COFFEE: return "";
        case FoodType::BRONZE: return "Bronze vault";
        case FoodType::SILVER: return "Silver vault";
        case FoodType::GOLD: return "Gold vault";
        case FoodType::CRYPTO: return "Crypto vault";
        case FoodType::DIAMOND: return "Diamond vault";
        case FoodType::OBSIDIAN: return "Obsidian vault";
    }
    // Reached by a value that matches no enumerator, such as one cast from a number outside the
    // list.
    return "";
}

std::string VehicleTypeExtensions::ToCustomString(VehicleType type) {
    switch (type) {
        case VehicleType::OLDBANGER: return "Old Banger";
        case VehicleType::JEEP: return "Jeep";
        case VehicleType::MINIVAN: return "Mini van";
        case VehicleType::ARMOREDVAN: return "Armored vehicle";
        case VehicleType::SPORTSCAR: return "Sports car";
        case VehicleType::LORRY: return "Lorry";
    }
    return "";
}

// ---- 2. Level ---------------------------------------------------------------------------

namespace {

// A saved number that no longer converts reads as the default rather than stopping the game.
template <class T>
T ReadOr(std::string_view store, const std::string& key, std::string_view fallback, T orElse) {
    // `fallback` is text handed to the reader, while `orElse` is the typed value returned when the
    // read reports an error.
    auto read = Database::TryRead<T>(store, key, fallback);
    if (!read) {
        engine::Debug::LogWarning("Level: " + read.error());
        return orElse;
    }
    return read.value();
}

}  // namespace

// Found by comparing pointers along the list, so the cost grows with the number of levels and the
// result changes when the list is reordered. A missing database gives -1 as well.
int Level::levelIndex() const {
    LevelDatabase* database = LevelDatabase::instance();
    if (!database) return -1;
    for (std::size_t i = 0; i < database->list.size(); ++i)
        if (database->list[i].Get() == this) return static_cast<int>(i);
    return -1;
}

// A level of type "Farm" keeps its count under "Farm.attempts". Changing a level's type therefore
// leaves its old numbers behind, and two levels of one type share them.
int Level::numAttempts() const { return ReadOr<std::int32_t>("stats", type + ".attempts", "0", 0); }
void Level::SetNumAttempts(int value) { Database::Write<std::int32_t>("stats", type + ".attempts", value); }
float Level::bestScore() const { return ReadOr<float>("stats", type + ".best", "0", 0.0f); }
void Level::SetBestScore(float value) { Database::Write<float>("stats", type + ".best", value); }

int Level::levelLiteral() const {
    const std::string fallback = std::to_string(levelIndex());
    return ReadOr<std::int32_t>("Level", "Literal", fallback, levelIndex());
}
void Level::SetLevelLiteral(int value) { Database::Write<std::int32_t>("Level", "Literal", value); }

GenericObjectPlacer* Level::environmentObjectPlacer() const {
    return environment ? environment->GetComponentInChildren<GenericObjectPlacer>() : nullptr;
}

// The result is a snapshot of the children, so a caller can destroy or move them while walking it
// without shifting the indices.
std::vector<engine::Transform*> Level::placementPoints() const {
    std::vector<engine::Transform*> out;
    for (std::size_t i = 0; i < transform()->childCount(); ++i) out.push_back(transform()->GetChild(i));
    return out;
}

// Without an environment it returns before touching anything, so the level's own object keeps its
// state and no group is published.
void Level::OnActivate() {
    if (!environment) {
        engine::Debug::LogError("Level has null environment object!");
        return;
    }
    // The recorded placement pieces are children of this object, so switching it off hides them
    // while their copies stand in the environment.
    sceneObject()->SetActive(false);
    environment->SetActive(true);
    for (engine::MeshRenderer* renderer : environment->GetComponentsInChildren<engine::MeshRenderer>()) {
        if (!renderer->enabled()) continue;
        // This is the shared material, so a colour set here shows on every renderer that uses it.
        // Materials are matched by exact name, and renaming one leaves it uncoloured.
        std::shared_ptr<engine::Material> material = renderer->sharedMaterial();
        if (!material) continue;
        if (material->name == "World Boundary Outer") {
            material->SetColor(outsideColor);
        } else if (material->name == "World Boundary Inner") {
            material->SetColor(wallColor);
        } else if (material->name == "Floor") {
            // The floor takes two colours: the grid goes to the material's main colour and the
            // floor itself to the "_BlendColor" property.
            material->SetColor(gridColor);
            material->SetColor("_BlendColor", floorColor);
        }
    }
    SpawnObjectsInEnvironment();
}

// Manual mode copies the pieces recorded in objectGroup; the automatic mode makes copies from the
// `objects` list and lets the placer lay them out. A missing placer is logged and both branches
// carry on, switching physics on themselves.
void Level::SpawnObjectsInEnvironment() {
    GenericObjectPlacer* placer = environmentObjectPlacer();
    if (!placer) engine::Debug::Log("placer is null");
    std::shared_ptr<GenericObjectGroup> group;
    if (placementMode == ObjectPlacementMode::MANUAL) {
        if (objectGroup.spawnedObjects.empty()) engine::Debug::Log("ob is null1");
        if (!environment) engine::Debug::Log("ob is null2");
        // Entries whose object has been destroyed are dropped, so the group is built from live
        // pieces alone.
        std::vector<GenericObject*> recorded;
        for (const auto& o : objectGroup.spawnedObjects)
            if (o) recorded.push_back(o.Get());
        group = std::make_shared<GenericObjectGroup>(recorded, environment ? environment->transform() : nullptr);
        group->SetVisible(true);
        for (const auto& copy : group->spawnedObjects) {
            if (!copy) continue;
            if (placer) {
                placer->ProcessPlacedPiece(copy.Get());
            } else {
                copy->EnablePhysics(true);
            }
        }
    } else {
        // Without a placer the copies go under the environment and stay where the templates
        // stand, so the round can still be played.
        engine::Transform* parent = placer ? placer->transform() : environment ? environment->transform() : nullptr;
        group = CreateObjectGroup(parent);
        group->SetVisible(true);
        if (placer) {
            // The index passed is -1 for a level that is not in the database's list.
            placer->PlacePieces(*group, levelIndex(), this);
        } else {
            for (const auto& copy : group->spawnedObjects)
                if (copy) copy->EnablePhysics(true);
        }
    }
    // Sharing ownership here keeps the group alive after this function returns. The group and its
    // level are set together so that they describe the same round.
    GameManager::currentObjectGroupInstance = group;
    GameManager::currentObjectGroupLevel = this;
}

std::shared_ptr<GenericObjectGroup> Level::CreateObjectGroup(engine::Transform* parent) {
    std::vector<GenericObject*> list;
    // Each entry is repeated as often as its number says: entries of 3 and 2 give five pointers,
    // the first three to the same template. Zero or a negative number adds none. An unknown type
    // is reported only if copies of it were wanted, and the other entries still count.
    for (ObjectSpawn& entry : objects) {
        GenericObject* object = entry.obj.data();
        if (!object) {
            if (entry.number > 0)
                engine::Debug::LogError("Level \"" + type + "\": unknown object type \"" + entry.obj.type + "\"");
            continue;
        }
        for (int i = 0; i < entry.number; ++i) list.push_back(object);
    }
    return std::make_shared<GenericObjectGroup>(list, parent);
}

// Every child of the level goes, not just the pieces in objectGroup, so nothing else should be
// parented here. Resetting the group drops its references to the destroyed pieces.
void Level::ClearPlacementPoints() {
    for (engine::Transform* child : placementPoints()) GameUtil::SafeDestroy(child->sceneObject());
    objectGroup = GenericObjectGroup();
}

// The group is copied by value into objectGroup, the member that Fields lists, so the layout
// becomes part of the level's data.
void Level::CreatePlacementPoints() {
    std::shared_ptr<GenericObjectGroup> group = CreateObjectGroup(transform());
    group->SetVisible(true);
    if (GenericObjectPlacer* placer = environmentObjectPlacer()) placer->PlacePieces(*group, levelIndex(), this);
    objectGroup = *group;
}

// Clearing has to come first: the new pieces are children of the level too, and a later clearing
// would remove them.
void Level::GenerateNewPlacementPoints() {
    ClearPlacementPoints();
    CreatePlacementPoints();
}

void Level::Fields(engine::FieldVisitor& v) {
    // The base class lists its own fields before the level's.
    BaseComponentType::Fields(v);
    v("hasEasyMode", hasEasyMode);
    v("alternativeLevel", alternativeLevel);
    v("stall", stall);
    v("vehicle", vehicle);
    v("foodItemIcon", foodItemIcon);
    v("lastOne", lastOne);
    v("foodType", foodType);
    v("vehicleType", vehicleType);
    v("FoodName", FoodName);
    v("objects", objects);
    v("environment", environment);
    v("floorColor", floorColor);
    v("gridColor", gridColor);
    v("wallColor", wallColor);
    v("outsideColor", outsideColor);
    v("holeFadeColor", holeFadeColor);
    v("usesScaleExpo", usesScaleExpo);
    v("scaleExoCurve", scaleExoCurve);
    v("cameraScaleCurve", cameraScaleCurve);
    v("SATsGiftPotentialSpawnMarkers", SATsGiftPotentialSpawnMarkers);
    v("placementMode", placementMode);
    v("objectGroup", objectGroup);
}

// ---- 3. LevelReference ------------------------------------------------------------------

Level* LevelReference::data() { return ResolveThrough<LevelDatabase>(); }
