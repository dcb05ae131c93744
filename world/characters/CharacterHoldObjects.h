#pragma once
// CharacterHoldObjects: one scene object held between the character's two hands. Holding
// parents the object to the character, half a unit below the midpoint of the hands' attach
// points, and fades the IKHands weights in over 0.4 s; releasing puts it back at the scene
// root where it stands and fades the weights out, switching the IK off at the end.
//
// A new hold or release cancels the fade that is running, and a fade acts (each frame and at
// its end) only while nothing began after it, so an old release never switches off a newer
// hold. Without IKHands or its attach points nothing is held (with a warning).

#include <cstdint>

#include "engine/core/Ref.h"
#include "framework/runtime/SimpleAnimation.h"
#include "world/characters/CharacterEntityModule.h"

namespace engine {
class SceneObject;
}
class IKHands;

class CharacterHoldObjects : public CharacterEntityModule {
public:
    // The first IKHands among the character's active children, once its animation is known.
    engine::Ref<IKHands> ik;
    engine::Ref<engine::SceneObject> heldObject;

    // An object is held and still exists.
    bool isHoldingObject() const { return static_cast<bool>(heldObject); }
    // Nothing while holding, for none, or without IKHands and both attach points.
    void HoldObject(engine::SceneObject* obj);
    // Returns what was held (none when nothing was); the weights fade out in every case.
    engine::SceneObject* ReleaseObject();

    void Initialize(Tavik::Core::Entity* entity) override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void FadeHands(bool in);

    Tavik::Core::SimpleAnimation::AnimationHandle fade_;
    std::uint64_t fadeSerial_ = 0;
};
