#pragma once
// AnimatorController: the data of an animation state machine, authored in JSON as a data
// asset and shared by every Animator that plays it.
//
// Sections:
//   1. Clips and their events
//   2. Parameters and transition conditions
//   3. States, transitions, layers
//   4. AnimatorController (the asset, with helpers that build one in code)
//
// A state plays a clip by name; the clip gives the length and the events. An event names an
// operation (`functionName`) that the Animator calls on the components of its object when the
// clip's time crosses the event (see engine/animation/Methods.h for how operations are listed).
// Nothing here changes at run time: the Animator keeps all playback state itself.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/DataAsset.h"
#include "engine/types/Fields.h"

namespace engine {

// ---- 1. Clips and their events ------------------------------------------------------------

struct AnimationEvent {
    // Seconds from the clip's start, or a fraction of its length when `timeIsNormalized`.
    float time = 0.0f;
    bool timeIsNormalized = false;
    std::string functionName;
    int intParameter = 0;
    float floatParameter = 0.0f;
    std::string stringParameter;

    void Fields(FieldVisitor& v) {
        v("time", time);
        v("timeIsNormalized", timeIsNormalized);
        v("functionName", functionName);
        v("intParameter", intParameter);
        v("floatParameter", floatParameter);
        v("stringParameter", stringParameter);
    }
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds at speed 1
    bool loop = false;
    std::vector<AnimationEvent> events;

    // The event's time in seconds, inside [0, length].
    float EventTime(const AnimationEvent& e) const;
    AnimationEvent& AddEvent(float seconds, std::string functionName);

    void Fields(FieldVisitor& v) {
        v("name", name);
        v("length", length);
        v("loop", loop);
        v("events", events);
    }
};

// ---- 2. Parameters and transition conditions ----------------------------------------------

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };
std::span<const EnumEntry> EnumNamesOf(AnimatorControllerParameterType);

struct AnimatorControllerParameter {
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;

    void Fields(FieldVisitor& v) {
        v("name", name);
        v("type", type);
        v("defaultFloat", defaultFloat);
        v("defaultInt", defaultInt);
        v("defaultBool", defaultBool);
    }
};

// If / IfNot test a bool or trigger; Trigger tests a trigger (the same as If); Greater, Less,
// Equals and NotEqual compare a float or int with `threshold`.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual, Trigger };
std::span<const EnumEntry> EnumNamesOf(AnimatorConditionMode);

struct AnimatorCondition {
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0.0f;

    void Fields(FieldVisitor& v) {
        v("mode", mode);
        v("parameter", parameter);
        v("threshold", threshold);
    }
};

// ---- 3. States, transitions, layers -------------------------------------------------------

struct AnimatorState {
    std::string name;
    std::string clip;  // name of a clip of the controller; empty: a state of length 1 s, no events
    float speed = 1.0f;
    bool loop = false;  // the state loops when this or its clip's loop flag is set
    std::string tag;

    void Fields(FieldVisitor& v) {
        v("name", name);
        v("clip", clip);
        v("speed", speed);
        v("loop", loop);
        v("tag", tag);
    }
};

// A transition from the state named `from` (or from any state when `from` is "Any State") to
// `to`. It fires when every condition holds and, with `hasExitTime`, once the source state has
// reached `exitTime` (normalised; a looping state below 1 retries at that point of each loop).
// A transition with neither conditions nor exit time never fires. With a `duration` (seconds)
// the source keeps playing for that long and the switch happens at its end; the destination
// then starts at the normalised time `offset`. The triggers it tests are consumed when it fires.
struct AnimatorStateTransition {
    static constexpr std::string_view kAnyState = "Any State";

    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    float duration = 0.0f;
    float offset = 0.0f;
    // Only for transitions from any state: whether it may restart the state it leads to.
    bool canTransitionToSelf = false;

    AnimatorStateTransition& When(AnimatorConditionMode mode, std::string parameter, float threshold = 0.0f);

    void Fields(FieldVisitor& v) {
        v("from", from);
        v("to", to);
        v("conditions", conditions);
        v("hasExitTime", hasExitTime);
        v("exitTime", exitTime);
        v("duration", duration);
        v("offset", offset);
        v("canTransitionToSelf", canTransitionToSelf);
    }
};

struct AnimatorControllerLayer {
    std::string name;
    float weight = 1.0f;
    // Deliver OnAnimatorIK for this layer each frame (see AnimatorIKListener).
    bool iKPass = false;
    std::string defaultState;  // empty: the first state
    std::vector<AnimatorState> states;
    std::vector<AnimatorStateTransition> transitions;

    void Fields(FieldVisitor& v) {
        v("name", name);
        v("weight", weight);
        v("iKPass", iKPass);
        v("defaultState", defaultState);
        v("states", states);
        v("transitions", transitions);
    }
};

// ---- 4. AnimatorController ----------------------------------------------------------------

class AnimatorController : public DataAsset {
public:
    std::vector<AnimatorControllerParameter> parameters;
    std::vector<AnimatorControllerLayer> layers;
    std::vector<AnimationClip> animationClips;

    void Fields(FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("parameters", parameters);
        v("layers", layers);
        v("animationClips", animationClips);
    }

    const AnimationClip* FindClip(std::string_view clipName) const;
    int FindLayer(std::string_view layerName) const;  // -1 when absent
    const AnimatorControllerParameter* FindParameter(std::string_view parameterName) const;

    // Builders for code and tests. A returned reference is valid until the next Add of the
    // same kind. AddState and AddTransition make the layer "Base Layer" when there is none.
    AnimationClip& AddClip(std::string clipName, float length, bool loop = false);
    AnimatorControllerParameter& AddParameter(std::string parameterName, AnimatorControllerParameterType type);
    AnimatorControllerLayer& AddLayer(std::string layerName, float weight = 1.0f);
    AnimatorState& AddState(std::string stateName, std::string clipName = {}, int layer = 0);
    AnimatorStateTransition& AddTransition(std::string from, std::string to, int layer = 0);
};

}  // namespace engine
