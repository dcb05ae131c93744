#pragma once
// DynamicInteractionEntity: an entity that listens to one interaction zone (set in the scene)
// through six handlers, which do nothing here. It subscribes at its start, bound to itself, so
// an entity destroyed while its zone lives is never called. Subclasses that override OnStart
// call this one first.

#include "engine/core/Ref.h"
#include "framework/persistence/Entity.h"
#include "world/interaction/BaseInteraction.h"

class GameCharacter;

namespace Tavik::Core {

class DynamicInteractionEntity : public Entity {
public:
    engine::Ref<BaseInteraction> interactionPoint;

    void Fields(engine::FieldVisitor& v) override;
    void OnStart() override;

    virtual void OnPlayerBeginInteract(GameCharacter* /*player*/) {}
    virtual void OnPlayerFinishInteract(GameCharacter* /*player*/) {}
    virtual void OnSceneObjectBeginInteract(engine::SceneObject* /*object*/) {}
    virtual void OnSceneObjectFinishInteract(engine::SceneObject* /*object*/) {}
    virtual void OnBeginInteract() {}
    virtual void OnFinishInteract() {}
};

}  // namespace Tavik::Core
