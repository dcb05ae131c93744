/*
 * Hands a spawner's units to the player characters standing in the interaction zone and opens or
 * closes that zone. OnFrame drives it all: it drops dead entries from lastGivenTime, calls Give
 * for each interacting player while the spawner holds a unit, then updates the zone from the
 * spawner's state. Give chooses between making the units collectible and sending them, and sending
 * is paced either by the time kept per character or by the giving animation. OnStart must have
 * found the spawner, otherwise OnFrame returns early.
 */
#include "world/spawning/ResourceSpawnerInteraction.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"

ENGINE_REGISTER(Tavik::Components::ResourceSpawnerInteraction, Tavik::Core::DynamicInteractionEntity);

namespace Tavik::Components {

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerInteraction::GiveMode) {
    static constexpr engine::EnumEntry names[] = {{"SEND_TO_CHARACTER", 0}, {"MAKE_ALL_COLLECTIBLE", 1}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerInteraction::GiveTiming) {
    static constexpr engine::EnumEntry names[] = {{"FIXED", 0}, {"FROM_ANIMATION", 1}, {"NONE", 2}};
    return names;
}

void ResourceSpawnerInteraction::Fields(engine::FieldVisitor& v) {
    DynamicInteractionEntity::Fields(v);
    v("giveMode", giveMode);
    v("giveTiming", giveTiming);
    v("giveResourceFrequency", giveResourceFrequency);
    v("giveResourceCharacterAnimation", giveResourceCharacterAnimation);
    v("loopGiveAnimation", loopGiveAnimation);
    v("numResourcesToGive", numResourcesToGive);
    v("requireCompleteProductionToUse", requireCompleteProductionToUse);
    v("makePlayerLookAtTransform", makePlayerLookAtTransform);
    v("lookAtTransform", lookAtTransform);
    v("makeCollectiblesHavePhysics", makeCollectiblesHavePhysics);
    v("sendResourcesPoint", sendResourcesPoint);
}

void ResourceSpawnerInteraction::OnStart() {
    DynamicInteractionEntity::OnStart();
    resourceSpawner = sceneObject()->GetComponent<Tavik::Core::BaseResourceSpawner>();
    if (!resourceSpawner) engine::Debug::LogError("ResourceSpawnerInteraction needs a resource spawner on its object");
}

void ResourceSpawnerInteraction::OnPlayerFinishInteract(GameCharacter* player) {
    DynamicInteractionEntity::OnPlayerFinishInteract(player);
}

void ResourceSpawnerInteraction::onGiveModeChanged() {
    // Give tests giveMode before it looks at giveTiming, so this only keeps the two settings
    // consistent.
    if (giveMode == GiveMode::MAKE_ALL_COLLECTIBLE) giveTiming = GiveTiming::NONE;
}

void ResourceSpawnerInteraction::SendResourcesToCharacter(GameCharacter* character) {
    if (!resourceSpawner) return;
    // The source stays empty when no point is set, leaving the choice of origin to the spawner.
    // The point is read at each send, so a moving one is followed.
    std::optional<engine::Vector3> source;
    if (sendResourcesPoint) source = sendResourcesPoint->position();
    resourceSpawner->SendResourcesToCharacter(character, numResourcesToGive, source);
}

void ResourceSpawnerInteraction::Turn(GameCharacter* character) const {
    if (makePlayerLookAtTransform && lookAtTransform) character->LookAt(lookAtTransform->position());
}

float& ResourceSpawnerInteraction::LastGiven(GameCharacter* character) {
    for (auto& [who, when] : lastGivenTime)
        if (who.Get() == character) return when;
    // A new character starts at time 0, so at game time 10 with a frequency of 0.25 its first send
    // is due at once. The returned reference points into the vector and is valid only until
    // entries are added or erased.
    lastGivenTime.emplace_back(engine::Ref<GameCharacter>(character), 0.0f);
    return lastGivenTime.back().second;
}

bool ResourceSpawnerInteraction::Give(GameCharacter* character, float now) {
    const std::string& animation = giveResourceCharacterAnimation;
    if (giveMode == GiveMode::MAKE_ALL_COLLECTIBLE) {
        if (resourceSpawner->hasMadeResourcesCollectible) return false;
        if (animation.empty() || character->IsPlayingAnimation(animation)) return true;
        Turn(character);
        resourceSpawner->MakeResourcesCollectible(makeCollectiblesHavePhysics);
        character->PlayAnimation(animation, 1.0f, true);
        return true;
    }
    switch (giveTiming) {
        case GiveTiming::FIXED: {
            float& last = LastGiven(character);
            // `last` becomes the current time rather than advancing by one interval, so missed
            // intervals are not made up: after a frame gap of 1 second at 0.25, one batch is sent,
            // not four.
            if (now - last >= giveResourceFrequency) {
                Turn(character);
                SendResourcesToCharacter(character);
                last = now;
            }
            // The animation is independent of the send: it is started again whenever it is not
            // playing, even between two batches.
            if (!animation.empty() && !character->IsPlayingAnimation(animation))
                character->PlayAnimation(animation, 1.0f, true);
            break;
        }
        case GiveTiming::FROM_ANIMATION: {
            // The playing animation is itself the pacing: no new one starts until it ends, and
            // units are sent only from its callback. Without an animation name this timing sends
            // nothing.
            if (animation.empty() || character->IsPlayingAnimation(animation)) break;
            Turn(character);
            engine::Ref<ResourceSpawnerInteraction> self(this);
            engine::Ref<GameCharacter> who(character);
            // The callback runs later, when the zone or the character may already be destroyed, so
            // it holds handles and tests both instead of capturing raw pointers.
            character->PlayAnimation(animation, GameCharacter::Callback{}, [self, who] {
                if (self && who) self->SendResourcesToCharacter(who.Get());
            });
            break;
        }
        case GiveTiming::NONE: break;
    }
    return true;
}

void ResourceSpawnerInteraction::OnFrame() {
    std::erase_if(lastGivenTime, [](const auto& entry) { return !entry.first; });
    Tavik::Core::BaseResourceSpawner* spawner = resourceSpawner.Get();
    Tavik::Core::BaseInteraction* zone = interactionPoint.Get();
    if (!spawner || !zone) return;
    const float now = engine::Time::time();
    if (spawner->numItems() >= 1) {
        for (Tavik::Core::BasePlayerCharacter* player : zone->GetInteractingObjectsOfType<Tavik::Core::BasePlayerCharacter>()) {
            if (!Give(player, now)) return;
        }
    }
    if ((!spawner->hasItems() || spawner->hasMadeResourcesCollectible) && zone->GetInteractible())
        zone->SetInteractible(false);
    if (!zone->GetInteractible()) {
        // When full production is required and 5 units are full, a zone closed at 0 stays closed
        // through 1 to 4 and opens at 5; once open, it stays open while units are sent out, down
        // to the last one.
        if (requireCompleteProductionToUse ? spawner->isFullyProduced() : spawner->hasItems()) zone->SetInteractible(true);
    }
}

}  // namespace Tavik::Components
