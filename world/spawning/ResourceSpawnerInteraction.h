#pragma once
// ResourceSpawnerInteraction: the zone next to a resource spawner through which player
// characters harvest it. A character standing in the open zone is sent units at a fixed
// frequency of game time or at the hit of its giving animation, or the spawner's units are
// all made collectible where they lie. The zone opens when the spawner is full (or holds a
// unit, when full production is not required) and closes when it is empty or its units were
// made collectible.
//
// The last send per character is kept under a weak handle; entries of destroyed characters
// are dropped each frame.

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "world/interaction/DynamicInteractionEntity.h"
#include "world/spawning/BaseResourceSpawner.h"

class GameCharacter;

namespace Tavik::Components {

class ResourceSpawnerInteraction : public Tavik::Core::DynamicInteractionEntity {
public:
    enum class GiveMode : std::int32_t { SEND_TO_CHARACTER = 0, MAKE_ALL_COLLECTIBLE = 1 };
    enum class GiveTiming : std::int32_t { FIXED = 0, FROM_ANIMATION = 1, NONE = 2 };

    GiveMode giveMode = GiveMode::SEND_TO_CHARACTER;
    GiveTiming giveTiming = GiveTiming::FIXED;
    float giveResourceFrequency = 0.25f;
    std::string giveResourceCharacterAnimation;
    bool loopGiveAnimation = true;
    std::int32_t numResourcesToGive = 1;
    bool requireCompleteProductionToUse = true;
    bool makePlayerLookAtTransform = false;
    engine::Ref<engine::Transform> lookAtTransform;
    bool makeCollectiblesHavePhysics = false;
    engine::Ref<engine::Transform> sendResourcesPoint;
    std::vector<std::pair<engine::Ref<GameCharacter>, float>> lastGivenTime;
    engine::Ref<Tavik::Core::BaseResourceSpawner> resourceSpawner;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;
    void OnPlayerFinishInteract(GameCharacter* player) override;
    void OnFrame() override;

    void SendResourcesToCharacter(GameCharacter* character);
    // Editor hook: making every unit collectible has no give timing.
    void onGiveModeChanged();

private:
    void Turn(GameCharacter* character) const;
    float& LastGiven(GameCharacter* character);
    // False when the frame's step ends at once.
    bool Give(GameCharacter* character, float now);
};

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerInteraction::GiveMode);
std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerInteraction::GiveTiming);

}  // namespace Tavik::Components
