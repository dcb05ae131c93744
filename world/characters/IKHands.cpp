/*
 * Finds the two hand objects and, in the animator's IK pass, pulls each hand goal towards an
 * attach point. OnCreate resolves the hands and OnStart caches the animator; OnAnimatorIK then
 * combines both with the public weights, which other code may change between passes. The hand
 * objects only decide whether a hand takes part: their own positions are not read in the pass.
 */
#include "world/characters/IKHands.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(IKHandPositions, engine::Component);
ENGINE_REGISTER(IKHands, engine::Component);

void IKHandPositions::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("attachLeft", attachLeft);
    v("attachRight", attachRight);
}

void IKHands::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("manuallySpecifyHands", manuallySpecifyHands);
    v("leftHandObj", leftHandObj);
    v("rightHandObj", rightHandObj);
    v("leftHandObjectName", leftHandObjectName);
    v("rightHandObjectName", rightHandObjectName);
    v("handPositions", handPositions);
    v("leftHandPositionWeight", leftHandPositionWeight);
    v("leftHandRotationWeight", leftHandRotationWeight);
    v("rightHandPositionWeight", rightHandPositionWeight);
    v("rightHandRotationWeight", rightHandRotationWeight);
    v("isActive", isActive);
}

// With manual mode off, references set in the scene are overwritten, with null when no descendant
// carries the name.
void IKHands::OnCreate() {
    if (manuallySpecifyHands) return;
    leftHandObj = FindDeepChild(transform(), leftHandObjectName);
    rightHandObj = FindDeepChild(transform(), rightHandObjectName);
}

void IKHands::OnStart() {
    animator = GetComponent<engine::Animator>();
}

void IKHands::OnAnimatorIK(int /*layerIndex*/) {
    engine::Animator* machine = animator.Get();
    if (!isActive || !machine) return;
    // Null is allowed here: the weights are still written, and only the goals' positions and
    // rotations stay untouched.
    const IKHandPositions* points = handPositions.Get();
    struct Hand {
        engine::AvatarIKGoal goal;
        bool known;
        float positionWeight, rotationWeight;
        engine::Transform* attach;
    };
    const Hand hands[] = {
        {engine::AvatarIKGoal::LeftHand, static_cast<bool>(leftHandObj), leftHandPositionWeight,
         leftHandRotationWeight, points ? points->attachLeft.Get() : nullptr},
        {engine::AvatarIKGoal::RightHand, static_cast<bool>(rightHandObj), rightHandPositionWeight,
         rightHandRotationWeight, points ? points->attachRight.Get() : nullptr},
    };
    for (const Hand& hand : hands) {
        // Skips the weights as well, so a hand without an object keeps whatever weights the
        // animator already holds.
        if (!hand.known) continue;
        machine->SetIKPositionWeight(hand.goal, hand.positionWeight);
        machine->SetIKRotationWeight(hand.goal, hand.rotationWeight);
        if (hand.attach) {
            machine->SetIKPosition(hand.goal, hand.attach->position());
            machine->SetIKRotation(hand.goal, hand.attach->rotation());
        }
    }
}

engine::Transform* IKHands::FindDeepChild(engine::Transform* parent, const std::string& name) {
    if (!parent) return nullptr;
    for (std::size_t i = 0; i < parent->childCount(); ++i) {
        engine::Transform* child = parent->GetChild(i);
        if (child->sceneObject() && child->sceneObject()->name == name) return child;
        // A nested match beats a later sibling: with children Arm (containing Hand_L) and then
        // Hand_L, the one inside Arm is returned.
        if (engine::Transform* found = FindDeepChild(child, name)) return found;
    }
    return nullptr;
}
