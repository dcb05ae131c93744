#pragma once
// CharacterActivity: one scene object of a character that an activity shows while it runs
// (a tool in the hand, a prop on the ground). The object is hidden whenever the component is
// enabled, so an activity is never shown before it begins.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
}

class CharacterActivity : public engine::Component {
public:
    std::string id;
    engine::Ref<engine::SceneObject> activityObject;

    void Begin();
    void End();

    void Fields(engine::FieldVisitor& v) override;
    void OnEnabled() override;
};
