/*
 * Supplies the enum name tables, the name lookups and the builders behind the controller asset.
 * Lookups scan their vector from the front, so the earliest entry wins when names repeat. Builders
 * append an element, fill in the names they are given and hand back a reference for setting the
 * rest; they check neither for duplicates nor that a named clip or state exists, so parts can be
 * added in whichever order suits.
 */
#include "engine/animation/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::AnimatorController, engine::DataAsset);

namespace engine {

// The numbers follow the enumerators' implicit values, so reordering the enum means changing this
// table too.
std::span<const EnumEntry> EnumNamesOf(AnimatorControllerParameterType) {
    static constexpr EnumEntry names[] = {{"Float", 0}, {"Int", 1}, {"Bool", 2}, {"Trigger", 3}};
    return names;
}

std::span<const EnumEntry> EnumNamesOf(AnimatorConditionMode) {
    static constexpr EnumEntry names[] = {{"If", 0},     {"IfNot", 1},    {"Greater", 2}, {"Less", 3},
                                          {"Equals", 4}, {"NotEqual", 5}, {"Trigger", 6}};
    return names;
}

// An unusable length counts as 0, which puts every event at the start. With length 2, a normalised
// 0.25 gives 0.5 s, and 3 s is held to 2.
float AnimationClip::EventTime(const AnimationEvent& e) const {
    const float len = std::isfinite(length) && length > 0.0f ? length : 0.0f;
    float t = e.timeIsNormalized ? e.time * len : e.time;
    // Must precede the clamp, which would let NaN through and would turn positive infinity into
    // the clip's end instead of 0.
    if (!std::isfinite(t)) t = 0.0f;
    return std::clamp(t, 0.0f, len);
}

AnimationEvent& AnimationClip::AddEvent(float seconds, std::string functionName) {
    AnimationEvent& e = events.emplace_back();
    e.time = seconds;
    e.functionName = std::move(functionName);
    return e;
}

AnimatorStateTransition& AnimatorStateTransition::When(AnimatorConditionMode mode, std::string parameter,
                                                       float threshold) {
    conditions.push_back(AnimatorCondition{mode, std::move(parameter), threshold});
    return *this;
}

// The pointer refers into the vector, so adding a clip may invalidate it.
const AnimationClip* AnimatorController::FindClip(std::string_view clipName) const {
    for (const AnimationClip& clip : animationClips)
        if (clip.name == clipName) return &clip;
    return nullptr;
}

int AnimatorController::FindLayer(std::string_view layerName) const {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName) return static_cast<int>(i);
    return -1;
}

const AnimatorControllerParameter* AnimatorController::FindParameter(std::string_view parameterName) const {
    for (const AnimatorControllerParameter& p : parameters)
        if (p.name == parameterName) return &p;
    return nullptr;
}

AnimationClip& AnimatorController::AddClip(std::string clipName, float length, bool loop) {
    AnimationClip& clip = animationClips.emplace_back();
    clip.name = std::move(clipName);
    clip.length = length;
    clip.loop = loop;
    return clip;
}

AnimatorControllerParameter& AnimatorController::AddParameter(std::string parameterName,
                                                              AnimatorControllerParameterType type) {
    AnimatorControllerParameter& p = parameters.emplace_back();
    p.name = std::move(parameterName);
    p.type = type;
    return p;
}

AnimatorControllerLayer& AnimatorController::AddLayer(std::string layerName, float weight) {
    AnimatorControllerLayer& layer = layers.emplace_back();
    layer.name = std::move(layerName);
    layer.weight = weight;
    return layer;
}

namespace {

// Negative indices mean layer 0. Gaps are filled up to the index: asking for 2 on an empty
// controller creates "Base Layer", "Layer 1" and "Layer 2".
AnimatorControllerLayer& LayerAt(AnimatorController& c, int layer) {
    const std::size_t index = layer > 0 ? static_cast<std::size_t>(layer) : 0;
    while (c.layers.size() <= index)
        c.AddLayer(c.layers.empty() ? "Base Layer" : "Layer " + std::to_string(c.layers.size()));
    return c.layers[index];
}

}  // namespace

AnimatorState& AnimatorController::AddState(std::string stateName, std::string clipName, int layer) {
    AnimatorState& state = LayerAt(*this, layer).states.emplace_back();
    state.name = std::move(stateName);
    state.clip = std::move(clipName);
    return state;
}

// The result has no condition or exit time yet, so the caller must set one before it can fire.
AnimatorStateTransition& AnimatorController::AddTransition(std::string from, std::string to, int layer) {
    AnimatorStateTransition& t = LayerAt(*this, layer).transitions.emplace_back();
    t.from = std::move(from);
    t.to = std::move(to);
    return t;
}

}  // namespace engine
