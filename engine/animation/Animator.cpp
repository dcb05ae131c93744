// Animator: playback of an AnimatorController.
//
// Sections:
//   1. Names, hashes, registration
//   2. The set of live animators and the frame hook
//   3. Binding a controller
//   4. Playing states
//   5. State queries and layers
//   6. Parameters and conditions
//   7. Evaluation: time, clip events, transitions, IK
//   8. Bones and IK goals

#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/animation/Methods.h"
#include "engine/core/Guard.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"

// Plays the states of an AnimatorController. Once per frame a hook calls UpdateAll, which runs
// Update on the live animators; Update moves each layer's clock, raises the clip events it passed,
// tests transitions, and ends with the IK callbacks. The controller is shared, read-only data,
// while Bind builds per-animator layer state next to it, with indices in place of names. Binding
// is lazy: public calls go through EnsureBound first, so a swapped controller is picked up on the
// next use. Events run component code in the middle of an advance, so the evaluation code rechecks
// self, binding and generation after such calls.
ENGINE_REGISTER(engine::Animator, engine::Component);

namespace engine {

// ---- 1. Names, hashes, registration ---------------------------------------------------------

namespace {

// Row i must hold the value i, because BoneName indexes this table by enum value instead of
// searching it. The names also serve as the transform names GetBoneTransform looks for when
// boneNames has no mapping.
constexpr EnumEntry kBoneNames[] = {
    {"Hips", 0},           {"Spine", 1},          {"Chest", 2},          {"UpperChest", 3},
    {"Neck", 4},           {"Head", 5},           {"LeftShoulder", 6},   {"LeftUpperArm", 7},
    {"LeftLowerArm", 8},   {"LeftHand", 9},       {"RightShoulder", 10}, {"RightUpperArm", 11},
    {"RightLowerArm", 12}, {"RightHand", 13},     {"LeftUpperLeg", 14},  {"LeftLowerLeg", 15},
    {"LeftFoot", 16},      {"LeftToes", 17},      {"RightUpperLeg", 18}, {"RightLowerLeg", 19},
    {"RightFoot", 20},     {"RightToes", 21},
};

// Times closer than this count as the same instant, so that a clip end reached by summing
// frame times (1/60 s sixty times) is not missed by a rounding error.
constexpr double kTimeEpsilon = 1e-5;

// A looping state that covers more loops than this in one advance (a huge frame time on a
// tiny clip) raises the events of the last loops only, rather than stalling the frame.
constexpr double kMaxLoopsPerAdvance = 64.0;

// A value outside 0 to 3 falls back to slot 0, so setters and getters agree on the slot and the
// index stays below 4.
std::size_t GoalIndex(AvatarIKGoal goal) {
    const auto i = static_cast<std::size_t>(goal);
    return i < 4 ? i : 0;
}

// The finite test comes first because std::clamp would pass NaN through. Infinity also gives 0,
// not 1.
float Clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

std::string ObjectName(const Component& c) { return c.sceneObject() ? c.sceneObject()->name : std::string("?"); }

}  // namespace

std::span<const EnumEntry> EnumNamesOf(HumanBodyBones) { return kBoneNames; }

// Returns an empty view for a value outside the table. FindBone treats an empty name as no match,
// so such a bone is not searched for.
std::string_view BoneName(HumanBodyBones bone) {
    const auto i = static_cast<std::size_t>(bone);
    return i < std::size(kBoneNames) ? std::string_view(kBoneNames[i].name) : std::string_view();
}

std::span<const EnumEntry> EnumNamesOf(AnimatorUpdateMode) {
    static constexpr EnumEntry names[] = {{"Normal", 0}, {"UnscaledTime", 1}};
    return names;
}

int Animator::StringToHash(std::string_view text) {
    // FNV-1a: stable across runs and platforms, which saved hashes need.
    std::uint32_t h = 2166136261u;
    // The loop variable is unsigned char because plain char may be signed: bytes above 127 would
    // then be sign-extended and hash differently from one platform to another.
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 16777619u;
    }
    // The multiplication wraps modulo 2^32 by design, and the bits are then read as a signed
    // value, so negative hashes are normal. Empty text, for instance, gives -2128831035.
    return static_cast<int>(h);
}

// An info without a name describes no state (MakeInfo returns one for an invalid index), so it
// matches nothing, not even an empty name. Both forms are accepted: "Run" by the short hash and
// "Base.Run", layer name first, by the full path hash.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    if (name.empty()) return false;
    const int h = Animator::StringToHash(stateName);
    return h == shortNameHash || h == fullPathHash;
}

bool AnimatorStateInfo::IsTag(std::string_view tag) const {
    return !name.empty() && Animator::StringToHash(tag) == tagHash;
}

Animator::Animator() = default;
Animator::~Animator() = default;

// Visits the setup only. Layer clocks, parameter values and IK goals are runtime state and are not
// offered to the visitor.
void Animator::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("runtimeAnimatorController", runtimeAnimatorController);
    v("speed", speed);
    v("updateMode", updateMode);
    v("keepAnimatorStateOnDisable", keepAnimatorStateOnDisable);
    v("boneNames", boneNames);
}

// Callers prefix the key with the kind of problem, so a clip and a state that are both called
// "Run" are reported separately. Bind does not clear the list, so a problem that survives a rebind
// is not logged again.
void Animator::WarnOnce(std::vector<std::string>& reported, std::string_view key, std::string_view message) const {
    if (std::find(reported.begin(), reported.end(), key) != reported.end()) return;
    reported.emplace_back(key);
    Debug::LogWarning(message);
}

// ---- 2. The set of live animators and the frame hook -----------------------------------------

namespace {

// Enabled animators in the order they were enabled. Entries of animators that went away read
// as none and are swept after each pass.
std::vector<Ref<Animator>>& LiveAnimators() {
    static std::vector<Ref<Animator>> live;
    return live;
}

void EnsureFrameHook() {
    // A function-local static is initialised once, so the hook is added a single time however many
    // animators are enabled. A second hook would advance each animator twice per frame.
    static const bool installed = [] {
        Engine::AfterFrameHooks().Add([] { Animator::UpdateAll(); });
        return true;
    }();
    (void)installed;
}

}  // namespace

void Animator::OnEnabled() {
    EnsureFrameHook();
    auto& live = LiveAnimators();
    // The search keeps an animator from being listed twice, which would update it twice per frame.
    if (std::find(live.begin(), live.end(), this) == live.end()) live.emplace_back(this);
    // Set by OnDisabled. Rebinding here rather than at disable time means that a disabled animator
    // can still be queried for the state it stopped in.
    if (resetOnEnable_) {
        resetOnEnable_ = false;
        Rebind();
    }
}

void Animator::OnDisabled() {
    auto& live = LiveAnimators();
    // The entry is cleared, not erased, because this can run inside UpdateAll: erasing would shift
    // later entries down and the index loop would skip one. If the animator is enabled again in
    // the same pass, it gets a new entry at the end and waits for the next frame.
    for (Ref<Animator>& entry : live)
        if (entry == this) entry = nullptr;
    if (!keepAnimatorStateOnDisable) resetOnEnable_ = true;
}

void Animator::UpdateAll() {
    auto& live = LiveAnimators();
    // Animators enabled during the pass wait for the next frame.
    const std::size_t count = live.size();
    // Walks by index because an update may enable other animators, and growing the vector would
    // invalidate iterators. The count taken beforehand leaves those new entries out of this pass.
    for (std::size_t i = 0; i < count && i < live.size(); ++i) {
        Animator* a = live[i].Get();
        if (!a || !a->isActiveAndEnabled()) continue;
        const float dt = a->updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
        Guard("Animator.Update", [&] { a->Update(dt); });
    }
    // Erasing waits until the loop is done, since the indices above rely on entries keeping their
    // places.
    live.erase(std::remove_if(live.begin(), live.end(), [](const Ref<Animator>& r) { return !r; }), live.end());
}

// ---- 3. Binding a controller --------------------------------------------------------------------

const AnimatorController* Animator::Controller() const {
    EnsureBound();
    return bound_;
}

// Const so that queries can bind on demand, hence the const_cast. The pointer comparison notices a
// swapped controller; the comparison through boundRef_ also notices one that was destroyed while
// another now sits at the same address. The result is false without a controller, and then bound_
// must not be dereferenced.
bool Animator::EnsureBound() const {
    const AnimatorController* current = runtimeAnimatorController.Get();
    if (dirty_ || current != bound_ || boundRef_.Get() != current) const_cast<Animator*>(this)->Bind();
    return bound_ != nullptr;
}

// Rebuilds all playback state from the controller: every layer goes back to its default state at
// time 0 and declared parameters return to their defaults. References and indices into layers_
// taken before this call are no longer valid.
void Animator::Bind() {
    const AnimatorController* c = runtimeAnimatorController.Get();
    bound_ = c;
    boundRef_ = runtimeAnimatorController;
    dirty_ = false;
    // The generation counters start over with the new layers, so they cannot reveal a rebind to
    // the same controller. RaiseEvents compares this count instead.
    bindCount_ += 1;
    layers_.clear();
    ResetParameters();
    if (!c) return;

    layers_.resize(c->layers.size());
    for (std::size_t li = 0; li < c->layers.size(); ++li) {
        const AnimatorControllerLayer& data = c->layers[li];
        LayerRuntime& layer = layers_[li];
        // Layer 0 starts at full weight whatever its data says; the other layers take their own
        // weight, limited to 0 to 1.
        layer.weight = li == 0 ? 1.0f : Clamp01(data.weight);
        layer.states.resize(data.states.size());
        for (std::size_t si = 0; si < data.states.size(); ++si) {
            const AnimatorState& state = data.states[si];
            StateBinding& binding = layer.states[si];
            // A state with no clip name is legal and lasts one second in StateLength. A name that
            // matches no clip is reported, and that state has length 0.
            if (!state.clip.empty()) {
                for (std::size_t ci = 0; ci < c->animationClips.size(); ++ci) {
                    if (c->animationClips[ci].name == state.clip) {
                        binding.clip = static_cast<int>(ci);
                        break;
                    }
                }
                if (binding.clip < 0)
                    WarnOnce(reportedWarnings_, "clip:" + state.clip,
                             "Animator on '" + ObjectName(*this) + "': state '" + state.name + "' names the clip '" +
                                 state.clip + "', which the controller does not have");
            }
            if (binding.clip >= 0) {
                const AnimationClip& clip = c->animationClips[static_cast<std::size_t>(binding.clip)];
                // Events are sorted through a list of indices, since the clip belongs to the
                // controller and is not modified here. With event times 0.8, 0.2 and 0.8 the order
                // becomes 1, 0, 2: the stable sort keeps events at the same instant in the order
                // of the clip.
                binding.eventOrder.resize(clip.events.size());
                for (std::size_t e = 0; e < clip.events.size(); ++e) binding.eventOrder[e] = static_cast<int>(e);
                std::stable_sort(binding.eventOrder.begin(), binding.eventOrder.end(), [&](int a, int b) {
                    return clip.EventTime(clip.events[static_cast<std::size_t>(a)]) <
                           clip.EventTime(clip.events[static_cast<std::size_t>(b)]);
                });
            }
        }
        layer.transitionTargets.assign(data.transitions.size(), -1);
        for (std::size_t ti = 0; ti < data.transitions.size(); ++ti) {
            const AnimatorStateTransition& t = data.transitions[ti];
            for (std::size_t si = 0; si < data.states.size(); ++si)
                if (data.states[si].name == t.to) layer.transitionTargets[ti] = static_cast<int>(si);
            if (layer.transitionTargets[ti] < 0) {
                WarnOnce(reportedWarnings_, "to:" + t.to,
                         "Animator on '" + ObjectName(*this) + "': a transition leads to the unknown state '" + t.to + "'");
                // A transition without a target is left out of both lists below, so TryTransitions
                // never fires one with target -1.
                continue;
            }
            if (t.from == AnimatorStateTransition::kAnyState) {
                layer.anyStateTransitions.push_back(static_cast<int>(ti));
                continue;
            }
            bool found = false;
            for (std::size_t si = 0; si < data.states.size(); ++si) {
                if (data.states[si].name == t.from) {
                    layer.states[si].transitions.push_back(static_cast<int>(ti));
                    found = true;
                }
            }
            if (!found)
                WarnOnce(reportedWarnings_, "from:" + t.from,
                         "Animator on '" + ObjectName(*this) + "': a transition leaves the unknown state '" + t.from + "'");
        }
        // The first state is the fallback, also when defaultState names a state that is not there.
        // A layer without states gets -1 and is not started; AdvanceLayer skips it.
        int initial = data.states.empty() ? -1 : 0;
        for (std::size_t si = 0; si < data.states.size() && !data.defaultState.empty(); ++si)
            if (data.states[si].name == data.defaultState) initial = static_cast<int>(si);
        // Comes last in the layer's setup because StartState measures the state through the clip
        // bindings made above.
        if (initial >= 0) StartState(static_cast<int>(li), initial, 0.0f);
    }
}

void Animator::ResetParameters() {
    // Values set for undeclared names are kept across rebinds: they are the caller's, not the
    // controller's.
    std::erase_if(parameters_, [](const Parameter& p) { return p.declared; });
    const AnimatorController* c = runtimeAnimatorController.Get();
    if (!c) return;
    for (const AnimatorControllerParameter& d : c->parameters) {
        // An undeclared value set earlier under this name is taken over: it becomes declared, and
        // the controller's default replaces the caller's value.
        Parameter* p = FindParam(d.name);
        if (!p) p = &parameters_.emplace_back();
        p->name = d.name;
        p->type = d.type;
        p->floatValue = d.defaultFloat;
        p->intValue = d.defaultInt;
        // A trigger starts lowered whatever its default says; otherwise a transition could fire on
        // the first update with nobody having set it.
        p->boolValue = d.type == AnimatorControllerParameterType::Trigger ? false : d.defaultBool;
        p->declared = true;
    }
}

// Setting dirty_ forces Bind even though the controller is unchanged. Clearing the bone cache lets
// later lookups see changed boneNames or a changed hierarchy.
void Animator::Rebind() {
    dirty_ = true;
    boneCache_ = {};
    EnsureBound();
}

bool Animator::isInitialized() const { return EnsureBound() && !layers_.empty(); }

// ---- 4. Playing states --------------------------------------------------------------------------

const AnimatorState* Animator::StateData(int layer, int state) const {
    if (!bound_ || layer < 0 || state < 0) return nullptr;
    const auto li = static_cast<std::size_t>(layer);
    const auto si = static_cast<std::size_t>(state);
    if (li >= bound_->layers.size() || si >= bound_->layers[li].states.size()) return nullptr;
    return &bound_->layers[li].states[si];
}

// Checks both the controller data and the binding, then follows the clip index stored by Bind.
// Null means the state is invalid, has no clip, or names a clip the controller lacks.
const AnimationClip* Animator::ClipOf(int layer, int state) const {
    if (!StateData(layer, state) || static_cast<std::size_t>(layer) >= layers_.size()) return nullptr;
    const LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    if (static_cast<std::size_t>(state) >= l.states.size()) return nullptr;
    const int ci = l.states[static_cast<std::size_t>(state)].clip;
    if (ci < 0 || static_cast<std::size_t>(ci) >= bound_->animationClips.size()) return nullptr;
    return &bound_->animationClips[static_cast<std::size_t>(ci)];
}

// Length in seconds at normal speed. A state without a clip counts as 1 second, so normalized time
// and exit times still work for it. Zero means there is no usable length, and callers must test
// for it before dividing.
double Animator::StateLength(int layer, int state) const {
    const AnimatorState* s = StateData(layer, state);
    if (!s) return 0.0;
    if (s->clip.empty()) return 1.0;
    const AnimationClip* clip = ClipOf(layer, state);
    if (!clip || !std::isfinite(clip->length) || clip->length <= 0.0f) return 0.0;
    return clip->length;
}

// Either flag is enough: a looping clip loops even in a state that is not marked as looping.
bool Animator::StateLoops(int layer, int state) const {
    const AnimatorState* s = StateData(layer, state);
    if (!s) return false;
    const AnimationClip* clip = ClipOf(layer, state);
    return s->loop || (clip && clip->loop);
}

// Makes the state current at once and drops a running fade. The layer and state must be valid, as
// only the time is checked: negative or non-finite becomes 0. Values above 1 are kept, so 2.5 on a
// 2 second clip starts at 5 seconds, which in a looping state is the middle of the third loop.
void Animator::StartState(int layer, int state, float normalizedTime) {
    LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    const float nt = std::isfinite(normalizedTime) && normalizedTime > 0.0f ? normalizedTime : 0.0f;
    l.state = state;
    l.time = nt * StateLength(layer, state);
    // Makes the first forward advance include its starting instant; without it an event at time 0
    // would never be raised.
    l.fresh = true;
    l.nextState = -1;
    l.fadeRemaining = 0.0;
    // Tells an advance in progress that an event started a state, even if it is the same state
    // again, which comparing state indices would miss.
    l.generation += 1;
}

// A negative layer searches all layers in order and takes the first match. The outputs are written
// only on success, and a failure is logged once per state name.
bool Animator::ResolveState(std::string_view stateName, int layer, int& outLayer, int& outState) {
    if (!EnsureBound()) {
        WarnOnce(reportedWarnings_, "no controller",
                 "Animator on '" + ObjectName(*this) + "' has no controller; it cannot play '" + std::string(stateName) + "'");
        return false;
    }
    const auto& data = bound_->layers;
    for (std::size_t li = 0; li < data.size(); ++li) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != li) continue;
        for (std::size_t si = 0; si < data[li].states.size(); ++si) {
            if (data[li].states[si].name == stateName) {
                outLayer = static_cast<int>(li);
                outState = static_cast<int>(si);
                return true;
            }
        }
    }
    WarnOnce(reportedWarnings_, "state:" + std::string(stateName),
             "Animator on '" + ObjectName(*this) + "': state '" + std::string(stateName) + "' could not be found" +
                 (layer >= 0 ? " on layer " + std::to_string(layer) : std::string()));
    return false;
}

// Accepts the hash of "State" or of "Layer.State". It logs nothing itself because HasState uses it
// as a plain question; Play adds the warning.
bool Animator::ResolveStateHash(int hash, int layer, int& outLayer, int& outState) const {
    if (!EnsureBound()) return false;
    const auto& data = bound_->layers;
    for (std::size_t li = 0; li < data.size(); ++li) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != li) continue;
        for (std::size_t si = 0; si < data[li].states.size(); ++si) {
            const std::string& n = data[li].states[si].name;
            if (StringToHash(n) == hash || StringToHash(data[li].name + "." + n) == hash) {
                outLayer = static_cast<int>(li);
                outState = static_cast<int>(si);
                return true;
            }
        }
    }
    return false;
}

// Shared end of Play and CrossFade, with indices already resolved. A fade only records the target:
// the current state keeps running, and StartState is called when the fade has run out. With no
// current state there is nothing to fade from, so the target starts at once.
void Animator::PlayResolved(int layer, int state, float normalizedTime, double fadeSeconds) {
    LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    // Negative infinity means that the caller gave no start time. It starts another state at 0 but
    // leaves a running one alone.
    const bool keep = std::isinf(normalizedTime) && normalizedTime < 0.0f;
    if (fadeSeconds > 0.0 && l.state >= 0) {
        l.nextState = state;
        l.fadeRemaining = fadeSeconds;
        l.nextOffset = keep ? 0.0f : normalizedTime;
        return;
    }
    // Lets a caller request the same state every frame without restarting it. During a fade the
    // request is carried out, which cancels the fade and restarts the current state.
    if (keep && l.state == state && l.nextState < 0) return;
    StartState(layer, state, keep ? 0.0f : normalizedTime);
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int li = -1, si = -1;
    if (ResolveState(stateName, layer, li, si)) PlayResolved(li, si, normalizedTime, 0.0);
}

void Animator::Play(int stateNameHash, int layer, float normalizedTime) {
    int li = -1, si = -1;
    if (ResolveStateHash(stateNameHash, layer, li, si)) {
        PlayResolved(li, si, normalizedTime, 0.0);
    } else {
        WarnOnce(reportedWarnings_, "hash:" + std::to_string(stateNameHash),
                 "Animator on '" + ObjectName(*this) + "': no state has the hash " + std::to_string(stateNameHash));
    }
}

void Animator::CrossFade(std::string_view stateName, float normalizedDuration, int layer, float normalizedTimeOffset) {
    int li = -1, si = -1;
    if (!ResolveState(stateName, layer, li, si)) return;
    const LayerRuntime& l = layers_[static_cast<std::size_t>(li)];
    // The duration is a fraction of the current state, not of the target: 0.25 while a 2 second
    // clip plays gives a fade of 0.5 seconds. If the current state has no length the product is 0
    // and the switch is immediate.
    const double seconds = std::isfinite(normalizedDuration) && normalizedDuration > 0.0f
                               ? normalizedDuration * StateLength(li, l.state)
                               : 0.0;
    PlayResolved(li, si, normalizedTimeOffset, seconds);
}

void Animator::CrossFadeInFixedTime(std::string_view stateName, float seconds, int layer, float normalizedTimeOffset) {
    int li = -1, si = -1;
    if (!ResolveState(stateName, layer, li, si)) return;
    PlayResolved(li, si, normalizedTimeOffset, std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0);
}

// ---- 5. State queries and layers ----------------------------------------------------------------

AnimatorStateInfo Animator::MakeInfo(int layer, int state, double time) const {
    AnimatorStateInfo info;
    const AnimatorState* s = StateData(layer, state);
    if (!s) return info;
    info.name = s->name;
    info.shortNameHash = StringToHash(s->name);
    info.fullPathHash = StringToHash(bound_->layers[static_cast<std::size_t>(layer)].name + "." + s->name);
    info.tagHash = StringToHash(s->tag);
    const double length = StateLength(layer, state);
    info.length = static_cast<float>(length);
    // Not wrapped: 3 seconds into a 2 second clip gives 1.5, where the whole part counts finished
    // loops. A state without length reports 1, as already finished, which avoids a division by
    // zero.
    info.normalizedTime = length > 0.0 ? static_cast<float>(time / length) : 1.0f;
    info.speed = s->speed;
    info.speedMultiplier = 1.0f;
    info.loop = StateLoops(layer, state);
    return info;
}

// While a fade runs this still reports the state being left, since the target becomes current only
// at the end of the fade.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    return MakeInfo(layer, l.state, l.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return {};
    const LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    if (l.nextState < 0) return {};
    // The target's clock does not run during a fade, so its time is the offset at which it will
    // start. The offset was stored unchecked, so negative values, including the "no start time"
    // infinity, are raised to 0.
    return MakeInfo(layer, l.nextState, std::max(0.0f, l.nextOffset) * StateLength(layer, l.nextState));
}

bool Animator::IsInTransition(int layer) const {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return false;
    return layers_[static_cast<std::size_t>(layer)].nextState >= 0;
}

bool Animator::HasState(int layer, int stateNameHash) const {
    int li = -1, si = -1;
    return layer >= 0 && ResolveStateHash(stateNameHash, layer, li, si);
}

// Walks the layers itself instead of calling ResolveState, because asking about a state that is
// not there should not log a warning.
bool Animator::HasState(std::string_view stateName, int layer) const {
    if (!EnsureBound()) return false;
    for (std::size_t li = 0; li < bound_->layers.size(); ++li) {
        if (layer >= 0 && static_cast<std::size_t>(layer) != li) continue;
        for (const AnimatorState& s : bound_->layers[li].states)
            if (s.name == stateName) return true;
    }
    return false;
}

int Animator::layerCount() const { return EnsureBound() ? static_cast<int>(layers_.size()) : 0; }

std::string Animator::GetLayerName(int layer) const {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= bound_->layers.size()) return {};
    return bound_->layers[static_cast<std::size_t>(layer)].name;
}

int Animator::GetLayerIndex(std::string_view layerName) const { return EnsureBound() ? bound_->FindLayer(layerName) : -1; }

float Animator::GetLayerWeight(int layer) const {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return 0.0f;
    return layers_[static_cast<std::size_t>(layer)].weight;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!EnsureBound() || layer < 0 || static_cast<std::size_t>(layer) >= layers_.size()) return;
    layers_[static_cast<std::size_t>(layer)].weight = Clamp01(weight);
}

// ---- 6. Parameters and conditions -----------------------------------------------------------

Animator::Parameter* Animator::FindParam(std::string_view name) {
    for (Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Parameter* Animator::FindParam(std::string_view name) const {
    for (const Parameter& p : parameters_)
        if (p.name == name) return &p;
    return nullptr;
}

// Binds first, since a later Bind would overwrite the new value with the default. An unknown name
// is stored as undeclared: getters return it, but HasParameter and conditions ignore it. The
// setters write through the returned reference at once, before entries can be added or removed.
Animator::Parameter& Animator::ParamForSet(std::string_view name, AnimatorControllerParameterType type) {
    EnsureBound();
    if (Parameter* p = FindParam(name)) {
        // Only a warning: the setter still writes the field of its own type. SetInteger on a Float
        // parameter changes intValue, while conditions go on reading floatValue.
        if (p->declared && p->type != type)
            WarnOnce(reportedWarnings_, "type:" + std::string(name),
                     "Animator on '" + ObjectName(*this) + "': parameter '" + std::string(name) +
                         "' is set as another type than it has");
        return *p;
    }
    WarnOnce(reportedWarnings_, "param:" + std::string(name),
             "Animator on '" + ObjectName(*this) + "': parameter '" + std::string(name) + "' does not exist");
    Parameter& p = parameters_.emplace_back();
    p.name = std::string(name);
    p.type = type;
    return p;
}

void Animator::SetFloat(std::string_view name, float value) {
    ParamForSet(name, AnimatorControllerParameterType::Float).floatValue = value;
}

void Animator::SetInteger(std::string_view name, int value) {
    ParamForSet(name, AnimatorControllerParameterType::Int).intValue = value;
}

void Animator::SetBool(std::string_view name, bool value) {
    ParamForSet(name, AnimatorControllerParameterType::Bool).boolValue = value;
}

void Animator::SetTrigger(std::string_view name) { ParamForSet(name, AnimatorControllerParameterType::Trigger).boolValue = true; }

// Unlike the setters, an unknown name adds no parameter and logs no warning.
void Animator::ResetTrigger(std::string_view name) {
    EnsureBound();
    if (Parameter* p = FindParam(name)) p->boolValue = false;
}

// Binding first makes the controller's defaults visible before the first update. Nothing is
// converted between types: each getter reads its own field, so an Int parameter read here gives
// its floatValue.
float Animator::GetFloat(std::string_view name) const {
    EnsureBound();
    const Parameter* p = FindParam(name);
    return p ? p->floatValue : 0.0f;
}

int Animator::GetInteger(std::string_view name) const {
    EnsureBound();
    const Parameter* p = FindParam(name);
    return p ? p->intValue : 0;
}

bool Animator::GetBool(std::string_view name) const {
    EnsureBound();
    const Parameter* p = FindParam(name);
    return p && p->boolValue;
}

bool Animator::HasParameter(std::string_view name) const {
    EnsureBound();
    const Parameter* p = FindParam(name);
    return p && p->declared;
}

// A missing or undeclared parameter, or a mode that does not suit its type, makes the condition
// false, even for IfNot and NotEqual. Triggers are only read here; ConsumeTriggers lowers them
// once a transition has fired.
bool Animator::ConditionHolds(const AnimatorCondition& c) const {
    const Parameter* p = FindParam(c.parameter);
    if (!p || !p->declared) return false;
    const bool isBool = p->type == AnimatorControllerParameterType::Bool || p->type == AnimatorControllerParameterType::Trigger;
    // Compared as double so that large integers keep their exact value, which float would round
    // above 2^24.
    const double value = p->type == AnimatorControllerParameterType::Int ? static_cast<double>(p->intValue)
                                                                          : static_cast<double>(p->floatValue);
    switch (c.mode) {
        case AnimatorConditionMode::If:
        case AnimatorConditionMode::Trigger:
            return isBool && p->boolValue;
        case AnimatorConditionMode::IfNot:
            return isBool && !p->boolValue;
        case AnimatorConditionMode::Greater:
            return !isBool && value > c.threshold;
        case AnimatorConditionMode::Less:
            return !isBool && value < c.threshold;
        case AnimatorConditionMode::Equals:
            return !isBool && value == static_cast<double>(c.threshold);
        case AnimatorConditionMode::NotEqual:
            return !isBool && value != static_cast<double>(c.threshold);
    }
    return false;
}

// Called for the transition that fires and no other, so a trigger stays raised until some
// transition uses it.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
    for (const AnimatorCondition& c : t.conditions) {
        Parameter* p = FindParam(c.parameter);
        if (p && p->type == AnimatorControllerParameterType::Trigger) p->boolValue = false;
    }
}

// ---- 7. Evaluation --------------------------------------------------------------------------

void Animator::Update(float deltaTime) {
    if (!EnsureBound()) return;
    double dt = std::isfinite(deltaTime) ? static_cast<double>(deltaTime) : 0.0;
    // The animator's speed applies to all layers; AdvanceLayer multiplies each state's own speed
    // on top. A non-finite delta or speed counts as 0, since one NaN would otherwise stay in the
    // clocks.
    const double scaled = dt * (std::isfinite(speed) ? speed : 0.0f);
    Ref<Animator> self(this);
    const AnimatorController* controller = bound_;
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        // False when an event destroyed this Animator or changed its controller or binding: the
        // new binding starts on the next update.
        if (!AdvanceLayer(static_cast<int>(li), scaled)) return;
        // Compares with the controller seen at the start, because going on would mix layers of two
        // controllers within one update.
        if (!self || bound_ != controller || runtimeAnimatorController.Get() != controller) return;
    }
    RunIKPass();
}

// Order matters: events of the covered span come first, then the clock is set to its final time,
// then transitions are tested against that time, and last a finished fade switches state. Returns
// false when the whole update must stop.
bool Animator::AdvanceLayer(int layer, double delta) {
    Ref<Animator> self(this);
    const auto li = static_cast<std::size_t>(layer);
    if (li >= layers_.size()) return true;
    if (layers_[li].state < 0) return true;

    const AnimatorState* state = StateData(layer, layers_[li].state);
    const double stateSpeed = state && std::isfinite(state->speed) ? state->speed : 0.0;
    const double stateDelta = delta * stateSpeed;
    // The layer is indexed afresh at each use rather than held by reference, since an event may
    // rebind and rebuild layers_.
    const double before = layers_[li].time;
    const std::uint32_t generation = layers_[li].generation;

    if (stateDelta > 0.0) {
        // The fresh mark is used up only by a forward advance. While speed is 0 it stays, so start
        // events wait until playback really begins.
        const bool includeStart = layers_[li].fresh;
        layers_[li].fresh = false;
        if (!RaiseEvents(layer, before, before + stateDelta, includeStart)) return false;
        // Leaving here keeps the new state's clock at its own start, and keeps the old state's
        // previous time out of the exit checks.
        if (layers_[li].generation != generation) return true;  // an event played another state
        // RaiseEvents moved the clock to each event in turn, so it is set to the end of the
        // advance here. It is not wrapped or stopped at the clip's end, and exit times above 1
        // depend on that.
        layers_[li].time = before + stateDelta;
    } else if (stateDelta < 0.0) {
        // Played backwards, time runs down to the start; no events are raised that way.
        layers_[li].time = std::max(0.0, before + stateDelta);
    }

    // Transitions are not tested during a fade, so only Play or CrossFade can replace one. A fade
    // begun here first loses time on the next advance: 0.25 seconds at 0.1 per frame goes 0.15,
    // 0.05, -0.05 and switches on the third.
    if (layers_[li].nextState < 0) {
        TryTransitions(layer, before);
        if (!self) return false;
    } else if (delta > 0.0) {
        // Uses the delta without the state's speed, so a paused or slow state does not hold up its
        // own fade.
        layers_[li].fadeRemaining -= delta;
    }
    LayerRuntime& l = layers_[li];
    if (l.nextState >= 0 && l.fadeRemaining <= kTimeEpsilon) StartState(layer, l.nextState, l.nextOffset);
    return true;
}

// Returns false if this animator was destroyed or its binding changed, and true otherwise,
// including when an event started another state. The caller tells that case apart by the
// generation.
bool Animator::RaiseEvents(int layer, double from, double to, bool includeStart) {
    const auto li = static_cast<std::size_t>(layer);
    const int stateIndex = layers_[li].state;
    const AnimationClip* clip = ClipOf(layer, stateIndex);
    if (!clip || clip->events.empty()) return true;
    const double length = StateLength(layer, stateIndex);
    const bool loops = StateLoops(layer, stateIndex) && length > 0.0;

    // The window of this advance: (from, to], or [from, to] on a state's first advance.
    const double low = includeStart ? from - kTimeEpsilon : from + kTimeEpsilon;
    const double high = to + kTimeEpsilon;
    auto inWindow = [&](double t) { return includeStart ? (t >= low && t <= high) : (t > low && t <= high); };

    double firstLoop = 0.0;
    double lastLoop = 0.0;
    if (loops) {
        // Starts one loop early as a margin for rounding, and inWindow drops what lies before the
        // window. From 0 to 1.2 on a 0.5 second clip this gives loops 0 to 2. A state that does
        // not loop makes a single pass at loop 0, so its events are not repeated after the end.
        firstLoop = std::max(0.0, std::floor(low / length) - 1.0);
        lastLoop = std::floor(high / length);
        // Keeps the newest loops: one second on a 0.01 second clip ends in loop 100, so the walk
        // starts at loop 36.
        if (lastLoop - firstLoop > kMaxLoopsPerAdvance) firstLoop = lastLoop - kMaxLoopsPerAdvance;
    }

    Ref<Animator> self(this);
    SceneObject* object = sceneObject();
    const std::uint32_t generation = layers_[li].generation;
    const std::uint32_t bindCount = bindCount_;
    const AnimatorController* controller = bound_;
    const std::size_t eventCount = layers_[li].states[static_cast<std::size_t>(stateIndex)].eventOrder.size();
    for (double loop = firstLoop; loop <= lastLoop; loop += 1.0) {
        for (std::size_t n = 0; n < eventCount; ++n) {
            // Read through the binding each time: the checks after every call below make sure
            // it is still the one this advance started with.
            const int index = layers_[li].states[static_cast<std::size_t>(stateIndex)].eventOrder[n];
            const AnimationEvent& e = clip->events[static_cast<std::size_t>(index)];
            const double at = loop * length + clip->EventTime(e);
            if (!inWindow(at)) continue;
            // A receiver that asks for the current state sees the time of the event, not the time
            // before or after the whole advance.
            layers_[li].time = at;
            if (!object) continue;
            MethodArgument argument;
            argument.intParameter = e.intParameter;
            argument.floatParameter = e.floatParameter;
            argument.stringParameter = e.stringParameter;
            // The names are copied because the call may destroy the controller, and the error
            // message below still needs them.
            const std::string functionName = e.functionName;
            const std::string clipName = clip->name;
            const int called = Methods::InvokeOnObject(*object, functionName, argument);
            if (!self) return false;
            // Zero calls means that nothing on the object took the event. The name is remembered,
            // so a looping clip logs the error once and not on every loop.
            if (called == 0 && std::find(reportedMissingOperations_.begin(), reportedMissingOperations_.end(),
                                         functionName) == reportedMissingOperations_.end()) {
                reportedMissingOperations_.push_back(functionName);
                Debug::LogError("Animation event '" + functionName + "' of clip '" + clipName + "' on '" + object->name +
                                "' has no receiver: no component of the object has that operation");
            }
            // The count catches a Rebind to the same controller. The last test catches a new
            // controller that was assigned but is not bound yet. In both cases the indices and the
            // clip reference of this loop no longer apply.
            if (bindCount_ != bindCount || bound_ != controller || runtimeAnimatorController.Get() != controller)
                return false;
            // The remaining events belong to a state that an event has just replaced, so they are
            // dropped.
            if (layers_[li].generation != generation) return true;
        }
    }
    return true;
}

// All conditions must hold, and with an exit time the clock must have reached it too. A transition
// with neither never fires. previousTime is the clock before this advance and is needed to tell
// whether an exit point was crossed just now.
bool Animator::TransitionReady(int layer, int transition, double previousTime) const {
    const AnimatorStateTransition& t =
        bound_->layers[static_cast<std::size_t>(layer)].transitions[static_cast<std::size_t>(transition)];
    const LayerRuntime& l = layers_[static_cast<std::size_t>(layer)];
    if (!t.hasExitTime && t.conditions.empty()) return false;
    for (const AnimatorCondition& c : t.conditions)
        if (!ConditionHolds(c)) return false;
    if (!t.hasExitTime) return true;
    const double length = StateLength(layer, l.state);
    // Without a length there is no exit point to wait for, so the conditions alone decide.
    if (length <= 0.0) return true;
    const double before = previousTime / length;
    const double now = l.time / length;
    const double exit = std::isfinite(t.exitTime) ? std::max(0.0f, t.exitTime) : 1.0;
    // The tolerance is in seconds, so it is divided by the length to match the normalized times
    // compared below.
    const double eps = kTimeEpsilon / length;
    // Without looping, an exit time once passed stays passed, so conditions that become true later
    // still fire the transition.
    if (!StateLoops(layer, l.state)) return now + eps >= exit;
    // Crossed only once over the whole playback, as the clock does not wrap. Conditions must
    // therefore hold in the very advance that passes this point.
    if (exit >= 1.0) return before + eps < exit && now + eps >= exit;
    // Below 1 on a looping state: the exit point of any loop crossed in this advance.
    const double k = std::floor(now + eps - exit);
    return k >= 0.0 && before + eps < exit + k;
}

// Fires at most one transition per advance: those from any state are tested before the current
// state's own, each group in the controller's order, and the first ready one wins.
void Animator::TryTransitions(int layer, double previousTime) {
    const auto li = static_cast<std::size_t>(layer);
    const AnimatorControllerLayer& data = bound_->layers[li];
    LayerRuntime& l = layers_[li];
    auto fire = [&](int ti) {
        const AnimatorStateTransition& t = data.transitions[static_cast<std::size_t>(ti)];
        ConsumeTriggers(t);
        const int target = l.transitionTargets[static_cast<std::size_t>(ti)];
        // The duration is in seconds, unlike the fraction CrossFade takes. Zero or an invalid
        // value switches at once.
        const double fade = std::isfinite(t.duration) && t.duration > 0.0f ? t.duration : 0.0;
        if (fade > 0.0) {
            l.nextState = target;
            l.fadeRemaining = fade;
            l.nextOffset = t.offset;
        } else {
            StartState(layer, target, t.offset);
        }
    };
    for (int ti : l.anyStateTransitions) {
        const AnimatorStateTransition& t = data.transitions[static_cast<std::size_t>(ti)];
        // Without this test, an any-state transition whose condition stays true would restart its
        // own target on every update.
        if (l.transitionTargets[static_cast<std::size_t>(ti)] == l.state && !t.canTransitionToSelf) continue;
        if (TransitionReady(layer, ti, previousTime)) {
            fire(ti);
            return;
        }
    }
    if (l.state < 0 || static_cast<std::size_t>(l.state) >= l.states.size()) return;
    for (int ti : l.states[static_cast<std::size_t>(l.state)].transitions) {
        if (TransitionReady(layer, ti, previousTime)) {
            fire(ti);
            return;
        }
    }
}

// Calls the listeners once for each layer that has its IK pass on, giving the layer index. It runs
// after all layers have advanced, so listeners see the states of this frame. The first loop avoids
// the component search when no layer asks for IK.
void Animator::RunIKPass() {
    if (!sceneObject()) return;
    bool any = false;
    for (std::size_t li = 0; li < bound_->layers.size() && !any; ++li) any = bound_->layers[li].iKPass;
    if (!any) return;
    Ref<Animator> self(this);
    const AnimatorController* controller = bound_;
    const std::size_t layerTotal = controller->layers.size();
    for (std::size_t li = 0; li < layerTotal; ++li) {
        if (!self || bound_ != controller || li >= controller->layers.size()) return;
        if (!controller->layers[li].iKPass) continue;
        ikListeners_.clear();
        sceneObject()->GetComponents(ikListeners_);
        // Each listener is checked again before its call: an earlier one may destroy it.
        ikHandles_.clear();
        // AnimatorIKListener objects are tracked through their Component side. One that is not a
        // Component gets an empty handle and is not called.
        for (AnimatorIKListener* listener : ikListeners_) ikHandles_.emplace_back(dynamic_cast<Component*>(listener));
        for (std::size_t i = 0; i < ikListeners_.size(); ++i) {
            Component* c = ikHandles_[i].Get();
            if (!c || !c->isActiveAndEnabled()) continue;
            AnimatorIKListener* listener = ikListeners_[i];
            Guard("OnAnimatorIK", [&] { listener->OnAnimatorIK(static_cast<int>(li)); });
        }
    }
}

// ---- 8. Bones and IK goals --------------------------------------------------------------------

namespace {

// Depth first, children in order, and the parent itself is not tested. If several descendants
// share a name, the first one met wins, even when another lies closer to the root.
Transform* FindDescendant(const Transform& parent, std::string_view name) {
    for (std::size_t i = 0; i < parent.childCount(); ++i) {
        Transform* child = parent.GetChild(i);
        if (!child) continue;
        if (child->sceneObject() && child->sceneObject()->name == name) return child;
        if (Transform* found = FindDescendant(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

Transform* Animator::FindBone(std::string_view transformName) const {
    Transform* own = transform();
    return own && !transformName.empty() ? FindDescendant(*own, transformName) : nullptr;
}

// Looks in the cache first, then searches the hierarchy by the mapped name or, without a mapping,
// by the standard bone name. A cached bone that was destroyed reads as null and is searched for
// again. A changed mapping for a bone already cached takes effect after Rebind.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) {
    const auto i = static_cast<std::size_t>(bone);
    if (i >= boneCache_.size()) return nullptr;
    if (Transform* cached = boneCache_[i].Get()) return cached;
    std::string_view name = BoneName(bone);
    for (const AnimatorBoneName& mapping : boneNames)
        if (mapping.bone == bone && !mapping.transformName.empty()) name = mapping.transformName;
    Transform* found = FindBone(name);
    // Only hits are kept, so a bone added to the rig later is still found.
    boneCache_[i] = found;
    return found;
}

// Goals are stored as given and stay until they are set again; neither an update nor Rebind clears
// them. Only the weights are limited to 0 to 1.
void Animator::SetIKPosition(AvatarIKGoal goal, Vector3 position) { ikPosition_[GoalIndex(goal)] = position; }
void Animator::SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { ikRotation_[GoalIndex(goal)] = rotation; }
void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) { ikPositionWeight_[GoalIndex(goal)] = Clamp01(weight); }
void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) { ikRotationWeight_[GoalIndex(goal)] = Clamp01(weight); }
Vector3 Animator::GetIKPosition(AvatarIKGoal goal) const { return ikPosition_[GoalIndex(goal)]; }
Quaternion Animator::GetIKRotation(AvatarIKGoal goal) const { return ikRotation_[GoalIndex(goal)]; }
float Animator::GetIKPositionWeight(AvatarIKGoal goal) const { return ikPositionWeight_[GoalIndex(goal)]; }
float Animator::GetIKRotationWeight(AvatarIKGoal goal) const { return ikRotationWeight_[GoalIndex(goal)]; }

}  // namespace engine
