#pragma once
// Shared set-up of the AI tests: an AI character with a navigation agent (and, when asked, an
// animation rig), every optional module off unless the test turns it on.

#include <string>

#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/SceneObject.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/AICharacter.h"

namespace worldtest {

class AIFixture : public CharacterFixture {
protected:
    // A character of class T on an object that carries an agent; `setup` runs before creation.
    template <class T, class Setup>
    T* MakeWalker(const std::string& type, Setup&& setup, bool withRig = false) {
        engine::SceneObject* object = withRig ? MakeRig(type) : engine::SceneObject::Create(type);
        object->AddComponent<engine::NavMeshAgent>();
        return Make<T>(
            type,
            [&](T& c) {
                ModulesOff(c);
                setup(c);
            },
            object);
    }
    AICharacter* MakeWalker(const std::string& type = "walker") {
        return MakeWalker<AICharacter>(type, [](AICharacter&) {});
    }
};

}  // namespace worldtest
