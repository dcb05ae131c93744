#pragma once
// Animator: plays an AnimatorController on its scene object: one current state per layer,
// parameters, transitions, clip events, humanoid bones found by name, and an IK pass.
//
// Sections:
//   1. Bones, IK goals, listeners
//   2. AnimatorStateInfo
//   3. Animator
//
// Evaluation. Every enabled Animator of an active object advances once per frame, after
// OnFrame and the frame's routines and before OnLateFrame, by the scaled frame time (or the
// unscaled one with AnimatorUpdateMode::UnscaledTime) times `speed` and the state's speed.
// Update(dt) advances one Animator by hand (tests, tools). Per layer, in order: the current
// state's time moves on and the clip events it crosses are raised in time order (several in
// one frame, and again on every loop of a looping state); then the layer's transitions are
// tested; then a pending crossfade counts down and switches at its end. Last, OnAnimatorIK
// reaches the object's AnimatorIKListener components for each layer with its IK pass on.
//
// Clip events call the named operation on every component of the object that lists it
// (engine/animation/Methods.h). An operation that no component has is logged once per
// Animator and name as an error. An event may play another state: the events of the state it
// cut off that were still due in this frame are not raised. Playing a state again from the
// start raises its events again from the start; an event at the very start of a state is
// raised on its first advance. A frozen Animator (speed 0) raises nothing.

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/core/Ref.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"

namespace engine {

class Transform;

// ---- 1. Bones, IK goals, listeners ----------------------------------------------------------

enum class HumanBodyBones {
    Hips,
    Spine,
    Chest,
    UpperChest,
    Neck,
    Head,
    LeftShoulder,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightShoulder,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    LeftToes,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
    RightToes,
    LastBone,
};
std::span<const EnumEntry> EnumNamesOf(HumanBodyBones);
// The bone's name ("LeftHand"), which is also the transform name searched by default.
std::string_view BoneName(HumanBodyBones bone);

enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };

enum class AnimatorUpdateMode { Normal, UnscaledTime };
std::span<const EnumEntry> EnumNamesOf(AnimatorUpdateMode);

// Maps a bone to the name of the transform that carries it, for rigs whose names differ.
struct AnimatorBoneName {
    HumanBodyBones bone = HumanBodyBones::Hips;
    std::string transformName;

    void Fields(FieldVisitor& v) {
        v("bone", bone);
        v("transformName", transformName);
    }
};

// Implemented by components that place IK goals: called once per frame for every layer whose
// IK pass is on, after the layers have been evaluated.
class AnimatorIKListener {
public:
    virtual ~AnimatorIKListener() = default;
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

// ---- 2. AnimatorStateInfo -------------------------------------------------------------------

struct AnimatorStateInfo {
    std::string name;  // the state's own name; empty when the layer plays nothing
    int shortNameHash = 0;
    int fullPathHash = 0;  // of "<layer name>.<state name>"
    int tagHash = 0;
    // Time in the state over its length: 0 at the start, 1 at the end of the first pass, and
    // on past 1 (loops counted in the whole part) as the state keeps playing.
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds at speed 1
    float speed = 1.0f;   // the state's speed
    float speedMultiplier = 1.0f;
    bool loop = false;

    // The state's name or its full path "<layer>.<state>".
    bool IsName(std::string_view stateName) const;
    bool IsTag(std::string_view tag) const;
};

// ---- 3. Animator ----------------------------------------------------------------------------

class Animator : public Component {
public:
    static constexpr float kKeepOrStart = -std::numeric_limits<float>::infinity();

    Animator();
    ~Animator() override;

    // Saved fields. Changing the controller (or Rebind) puts every layer into its default state.
    Ref<AnimatorController> runtimeAnimatorController;
    float speed = 1.0f;
    AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
    // Without it, an Animator that is disabled (or whose object is deactivated) and enabled
    // again starts over: default states and parameter defaults.
    bool keepAnimatorStateOnDisable = false;
    std::vector<AnimatorBoneName> boneNames;

    void Fields(FieldVisitor& v) override;

    // A stable hash of a state, tag or parameter name.
    static int StringToHash(std::string_view text);

    // ---- states
    // Plays the state on `layer`, or on the first layer that has it when layer is -1, cutting
    // off what that layer was playing (and its events still to come). normalizedTime gives the
    // start point; kKeepOrStart keeps the time when the state is already playing and starts
    // from 0 otherwise; any other negative value starts from 0. An unknown state is a warning.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepOrStart);
    void Play(int stateNameHash, int layer = -1, float normalizedTime = kKeepOrStart);
    // Switches to the state after a fade of `normalizedDuration` times the current state's
    // length (CrossFadeInFixedTime: seconds). The current state plays on during the fade; the
    // switch itself is instant at its end. A zero duration is Play.
    void CrossFade(std::string_view stateName, float normalizedDuration, int layer = -1,
                   float normalizedTimeOffset = kKeepOrStart);
    void CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer = -1,
                              float normalizedTimeOffset = kKeepOrStart);

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state a crossfade leads to; an empty info when the layer is not fading.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    bool HasState(int layer, int stateNameHash) const;
    // On `layer`, or on any layer with -1.
    bool HasState(std::string_view stateName, int layer = -1) const;

    int layerCount() const;
    std::string GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);

    // ---- parameters. Setting a name the controller does not declare keeps the value (so the
    // call is visible to Get...) and logs one warning per name; transitions only test
    // declared parameters.
    void SetFloat(std::string_view parameterName, float value);
    void SetInteger(std::string_view parameterName, int value);
    void SetBool(std::string_view parameterName, bool value);
    void SetTrigger(std::string_view parameterName);
    void ResetTrigger(std::string_view parameterName);
    float GetFloat(std::string_view parameterName) const;
    int GetInteger(std::string_view parameterName) const;
    bool GetBool(std::string_view parameterName) const;  // also reads whether a trigger is set
    bool HasParameter(std::string_view parameterName) const;

    // ---- bones: the descendant transform (depth first, the object itself excluded, inactive
    // ones included) named after the bone or its boneNames entry; null when there is none.
    Transform* GetBoneTransform(HumanBodyBones bone);
    Transform* FindBone(std::string_view transformName) const;

    // ---- IK goals, stored for the listeners and the rig; weights are kept within 0..1.
    void SetIKPosition(AvatarIKGoal goal, Vector3 position);
    void SetIKRotation(AvatarIKGoal goal, Quaternion rotation);
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vector3 GetIKPosition(AvatarIKGoal goal) const;
    Quaternion GetIKRotation(AvatarIKGoal goal) const;
    float GetIKPositionWeight(AvatarIKGoal goal) const;
    float GetIKRotationWeight(AvatarIKGoal goal) const;

    // ---- evaluation
    // Advances this Animator by `deltaTime` seconds (before `speed`), as one frame would.
    void Update(float deltaTime);
    // Default states from the start, parameters at their defaults, bones looked up afresh.
    void Rebind();
    // A controller is bound and has at least one layer.
    bool isInitialized() const;

    void OnEnabled() override;
    void OnDisabled() override;

    // Advances every enabled Animator of an active object (the engine's after-frame hook).
    static void UpdateAll();

private:
    struct Parameter {
        std::string name;
        AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
        float floatValue = 0.0f;
        int intValue = 0;
        bool boolValue = false;
        bool declared = false;
    };
    struct StateBinding {
        int clip = -1;  // index into the controller's clips
        std::vector<int> eventOrder;  // the clip's events by time (stable)
        std::vector<int> transitions;  // indices of the layer's transitions leaving this state
    };
    struct LayerRuntime {
        int state = -1;
        double time = 0.0;  // seconds into the state, unbounded
        bool fresh = false;  // the next advance includes its starting instant
        int nextState = -1;
        double fadeRemaining = 0.0;
        float nextOffset = 0.0f;
        std::uint32_t generation = 0;  // changes on every switch, so raising can notice one
        float weight = 1.0f;
        std::vector<StateBinding> states;
        std::vector<int> anyStateTransitions;
        std::vector<int> transitionTargets;  // per transition: destination state index or -1
    };

    const AnimatorController* Controller() const;
    bool EnsureBound() const;
    void Bind();
    void ResetParameters();
    void StartState(int layer, int state, float normalizedTime);
    bool ResolveState(std::string_view stateName, int layer, int& outLayer, int& outState);
    bool ResolveStateHash(int hash, int layer, int& outLayer, int& outState) const;
    void PlayResolved(int layer, int state, float normalizedTime, double fadeSeconds);

    const AnimatorState* StateData(int layer, int state) const;
    const AnimationClip* ClipOf(int layer, int state) const;
    double StateLength(int layer, int state) const;
    bool StateLoops(int layer, int state) const;
    AnimatorStateInfo MakeInfo(int layer, int state, double time) const;

    Parameter* FindParam(std::string_view name);
    const Parameter* FindParam(std::string_view name) const;
    Parameter& ParamForSet(std::string_view name, AnimatorControllerParameterType type);
    bool ConditionHolds(const AnimatorCondition& c) const;

    // Advances one layer; false when this Animator went away during an event.
    bool AdvanceLayer(int layer, double delta);
    bool RaiseEvents(int layer, double from, double to, bool includeStart);
    void TryTransitions(int layer, double previousTime);
    bool TransitionReady(int layer, int transition, double previousTime) const;
    void ConsumeTriggers(const AnimatorStateTransition& t);
    void RunIKPass();

    void WarnOnce(std::vector<std::string>& reported, std::string_view key, std::string_view message) const;

    // Playback state; mutable so that read-only queries can bind a newly assigned controller.
    mutable const AnimatorController* bound_ = nullptr;
    mutable Ref<AnimatorController> boundRef_;
    mutable std::vector<LayerRuntime> layers_;
    mutable std::vector<Parameter> parameters_;
    mutable bool dirty_ = true;
    mutable std::uint32_t bindCount_ = 0;
    bool resetOnEnable_ = false;

    std::array<Ref<Transform>, static_cast<std::size_t>(HumanBodyBones::LastBone)> boneCache_{};
    std::array<Vector3, 4> ikPosition_{};
    std::array<Quaternion, 4> ikRotation_{};
    std::array<float, 4> ikPositionWeight_{};
    std::array<float, 4> ikRotationWeight_{};
    std::vector<AnimatorIKListener*> ikListeners_;
    std::vector<Ref<Component>> ikHandles_;

    mutable std::vector<std::string> reportedWarnings_;
    std::vector<std::string> reportedMissingOperations_;
};

}  // namespace engine
