#pragma once
// CharacterActivities: the objects of a character that are shown and hidden by activity id.
// At its set-up it lists the CharacterActivity components among the character's active
// children (the character's own object included), in hierarchy order; activities added later
// are not seen. It saves nothing.

#include <string_view>
#include <vector>

#include "engine/core/Ref.h"
#include "framework/persistence/EntityModule.h"
#include "world/characters/CharacterActivity.h"

class CharacterActivities : public Tavik::Core::EntityModule {
public:
    // Empty until the module is set up.
    std::vector<engine::Ref<CharacterActivity>> activities;

    void Initialize(Tavik::Core::Entity* character) override;

    // Begin or End on every listed activity whose id is exactly `id`.
    void Begin(std::string_view id);
    void End(std::string_view id);
};
