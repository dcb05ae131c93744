/*
 * Moves one object into a character's hands and back to the scene root, and blends the hand IK
 * along with it. The IK component is looked up once the character's animation is known, so a hold
 * asked for earlier only warns unless the field was already filled. HoldObject and ReleaseObject
 * both end in FadeHands, whose serial number decides which fade may still touch the hands.
 */
#include "world/characters/CharacterHoldObjects.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "world/characters/IKHands.h"

ENGINE_REGISTER(CharacterHoldObjects, CharacterEntityModule);

namespace {

constexpr float kFadeSeconds = 0.4f;

}  // namespace

void CharacterHoldObjects::Fields(engine::FieldVisitor& v) {
    CharacterEntityModule::Fields(v);
    v("ik", ik);
    v("heldObject", heldObject);
}

void CharacterHoldObjects::Initialize(Tavik::Core::Entity* entity) {
    CharacterEntityModule::Initialize(entity);
    GameCharacter* character = owner();
    if (!character) return;
    engine::Ref<CharacterHoldObjects> self(this);
    engine::Ref<GameCharacter> who(character);
    character->DoWhenCharacterAnimationIsSet([self, who] {
        if (self && who) self->ik = who->sceneObject()->GetComponentInChildren<IKHands>();
    });
}

void CharacterHoldObjects::HoldObject(engine::SceneObject* obj) {
    if (isHoldingObject() || !obj) return;
    IKHands* hands = ik.Get();
    const IKHandPositions* points = hands ? hands->handPositions.Get() : nullptr;
    engine::Transform* left = points ? points->attachLeft.Get() : nullptr;
    engine::Transform* right = points ? points->attachRight.Get() : nullptr;
    GameCharacter* character = owner();
    // Everything the hold needs is checked before anything changes, so a refused object keeps its
    // parent and its place.
    if (!left || !right || !character) {
        engine::Debug::LogWarning("Cannot hold " + obj->name + ": the character has no hands to hold it with");
        return;
    }
    heldObject = obj;
    obj->transform()->SetParent(character->transform(), true);
    // This is a world position, set after the parenting: attach points at (-0.2, 1.2, 0.4) and
    // (0.2, 1.2, 0.4) put the object at (0, 0.7, 0.4).
    obj->transform()->SetPosition((left->position() + right->position()) * 0.5f - engine::Vector3(0, 0.5f, 0));
    hands->isActive = true;
    FadeHands(true);
}

engine::SceneObject* CharacterHoldObjects::ReleaseObject() {
    engine::SceneObject* held = heldObject.Get();
    if (held) {
        held->transform()->SetParent(nullptr, true);
        heldObject = {};
    }
    FadeHands(false);
    return held;
}

void CharacterHoldObjects::FadeHands(bool in) {
    fade_.Cancel();
    // The serial moves on even when there is no IK to fade, so callbacks of an earlier fade are
    // outdated in that case too.
    const std::uint64_t serial = ++fadeSerial_;
    if (!ik) return;
    engine::Ref<CharacterHoldObjects> self(this);
    // Reaches the hands only while this fade is the latest one begun.
    auto hands = [self, serial]() -> IKHands* {
        return self && self->fadeSerial_ == serial ? self->ik.Get() : nullptr;
    };
    fade_ = Tavik::Core::SimpleAnimation::Animate(
        kFadeSeconds, 0.0f, Tavik::Core::SimpleAnimation::TimeStep::SMOOTH,
        [hands, in](float t) {
            IKHands* ik = hands();
            if (!ik) return;
            // At t = 0.25 a fade in gives the weight 0.25 and a fade out 0.75.
            const float weight = in ? t : 1.0f - t;
            ik->leftHandPositionWeight = weight;
            ik->leftHandRotationWeight = weight;
            ik->rightHandPositionWeight = weight;
            ik->rightHandRotationWeight = weight;
        },
        [hands, in] {
            // A finished fade in leaves the IK active, since the held object still needs it.
            if (IKHands* ik = hands(); ik && !in) ik->isActive = false;
        });
}
