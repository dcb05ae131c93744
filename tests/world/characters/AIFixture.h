#pragma once
// Shared set-up of the AI tests: an AI character with a navigation agent (and, when asked, an
// animation rig), every optional module off unless the test turns it on.

#include <string>

#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/AICharacter.h"

namespace worldtest {

class AIFixture : public CharacterFixture {
protected:
    using CharacterFixture::MakeWalker;
    AICharacter* MakeWalker(const std::string& type = "walker") {
        return MakeWalker<AICharacter>(type, [](AICharacter&) {});
    }
};

}  // namespace worldtest
