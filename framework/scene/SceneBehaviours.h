#pragma once
// Small behaviours that level designers put on scene objects. None keeps saved state.
//
// Sections:
//   1. ActivateRandomItem  shows one random object of a set each time it is enabled
//   2. AnimCallbacks       operations for animation events: enable, disable, destroy
//   3. Billboard           faces the same way as a camera
//   4. HoverAbove          keeps a fixed offset from another object
//   5. BobObj              bobs up and down
//   6. BTCarrowLookDown    turns a pointer arrow by how another object is tilted

#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class Camera;
class SceneObject;
class Transform;
}  // namespace engine

// ---- 1. ActivateRandomItem --------------------------------------------------------------

class ActivateRandomItem : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> items;

    // Deactivates every item, then activates one picked at random. An empty list is a scene
    // fault: it is logged and nothing changes.
    void OnEnabled() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. AnimCallbacks -------------------------------------------------------------------

class AnimCallbacks : public engine::Component {
public:
    // The object the operations act on; the own object when the scene leaves it unset.
    engine::Ref<engine::SceneObject> referenceObject;
    engine::Ref<engine::Animator> anim;

    void DisableObject();
    void EnableObject();
    // Destroyed at the end of the frame.
    void DestroyObject();

    void OnCreate() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 3. Billboard -----------------------------------------------------------------------

class Billboard : public engine::Component {
public:
    engine::Ref<engine::Transform> cam;
    bool specifyCamera = false;
    engine::Ref<engine::Camera> overrideCamera;

    // Follows `overrideCamera` when `specifyCamera`, else the main camera.
    void OnCreate() override;
    // The forward axis is made parallel to the camera's view direction (not turned towards
    // the camera's position).
    void OnLateFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 4. HoverAbove ----------------------------------------------------------------------

class HoverAbove : public engine::Component {
public:
    engine::Ref<engine::Transform> hoverTransform;
    bool keepOrientation = true;
    engine::Vector3 positionOffset;
    engine::Quaternion orientation;

    // Takes the offset and the orientation from where the object stands at start.
    void OnStart() override;
    void OnLateFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 5. BobObj --------------------------------------------------------------------------

class BobObj : public engine::Component {
public:
    float amplitude = 1.0f;
    float frequency = 1.0f;
    float duration = 2.0f;  // seconds of one period at frequency 1
    engine::Vector3 initialPosition;
    float timer = 0.0f;

    // The world height at start is the base of the local height from then on.
    void OnStart() override;
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 6. BTCarrowLookDown ----------------------------------------------------------------

class BTCarrowLookDown : public engine::Component {
public:
    engine::Ref<engine::Transform> x;  // the object observed
    engine::Vector3 y;                 // its up axis of the last frame

    // The arrow turns about its z axis by -100 degrees per unit of the observed up axis's z.
    void OnFrame() override;
    void Fields(engine::FieldVisitor& v) override;
};
