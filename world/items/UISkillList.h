#pragma once
// UISkillList: one row per skill of the local player, in ascending slot order, each a copy of
// the template row (a scene object carrying an ISkillDisplay). It waits for the local player,
// shows nothing while the player has no skill collection, and rebuilds its rows whenever the
// collection changes.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

class EntitySkillCollection;
class Skill;

class UISkillList : public engine::Component {
public:
    engine::Ref<engine::SceneObject> templateItemDisplay;
    engine::Ref<engine::Transform> listParent;
    // The rows made, in list order.
    std::vector<engine::Ref<engine::SceneObject>> panels;

    void Fields(engine::FieldVisitor& v) override;

    void Refresh();
    void Clear();
    void AddItem(Skill* skill);

    void OnCreate() override;
    void OnStart() override;

private:
    EntitySkillCollection* PlayerSkills() const;
    void Bind();

    engine::Ref<EntitySkillCollection> boundTo_;
};
