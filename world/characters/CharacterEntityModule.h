#pragma once
// CharacterEntityModule: the base of the entity modules that belong to a character
// (cosmetics, held objects, ragdoll, equipment). Its owner is the character itself: owner()
// answers the GameCharacter it was registered with, both here and through the entity-module
// contract, so generic code that asks any module for its owner gets the character too.

#include "framework/persistence/EntityModule.h"
#include "world/characters/GameCharacter.h"

class CharacterEntityModule : public Tavik::Core::EntityModule {
public:
    // The character; null before registration, for an entity that is not a character, and
    // once the character is gone.
    GameCharacter* owner() override { return character_.Get(); }

    // Registers with the entity, which must be a GameCharacter (anything else is logged and
    // leaves the module without a character).
    void Initialize(Tavik::Core::Entity* entity) override;

private:
    engine::Ref<GameCharacter> character_;
};
