#pragma once
// IKHands and IKHandPositions: the two hands of a humanoid rig placed on two attach points
// through the animation state machine's inverse-kinematics pass, with a position and a
// rotation weight per hand. The held-objects module switches it on and fades its weights.
//
// IKHands sits on the object that holds the state machine. Each IK pass, while active, a hand
// whose object is known gets its goal's weights, and its goal moves onto its attach point
// when that exists. Inactive, it leaves the rig untouched whatever its weights.

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class Transform;
}

// The attach points the hands go to.
class IKHandPositions : public engine::Component {
public:
    engine::Ref<engine::Transform> attachLeft;
    engine::Ref<engine::Transform> attachRight;

    void Fields(engine::FieldVisitor& v) override;
};

class IKHands : public engine::Component, public engine::AnimatorIKListener {
public:
    // The hand objects are set in the scene; when false they are searched by name at creation.
    bool manuallySpecifyHands = true;
    engine::Ref<engine::Transform> leftHandObj;
    engine::Ref<engine::Transform> rightHandObj;
    std::string leftHandObjectName = "Hand_L";
    std::string rightHandObjectName = "Hand_R";
    engine::Ref<IKHandPositions> handPositions;
    float leftHandPositionWeight = 0.0f;
    float leftHandRotationWeight = 0.0f;
    float rightHandPositionWeight = 0.0f;
    float rightHandRotationWeight = 0.0f;
    bool isActive = false;
    // The state machine on this object; taken at start.
    engine::Ref<engine::Animator> animator;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnAnimatorIK(int layerIndex) override;

    // Depth-first search of the parent's descendants (children in order, each compared before
    // its own subtree); the parent itself is not compared. The first exact match, or null.
    static engine::Transform* FindDeepChild(engine::Transform* parent, const std::string& name);
};
