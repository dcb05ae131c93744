#pragma once
// SceneEvent<Args...>: a callback list set up in scene data. Each entry names a target
// component and one of its operations callable by name (engine/animation/Methods.h); a raise
// calls them in list order. Args is empty or one or two pointers to engine objects (a
// character, a scene object, a spawner and its pickup), handed to the operation through the
// argument's object references.
//
// Code may also add plain callbacks (`listeners`), raised after the scene's entries.
//
// Lifetime: targets are weak handles, so an entry whose target was destroyed is skipped. The
// entries are copied before a raise, so an operation may add or remove entries; those take
// effect at the next raise. An entry whose target lacks the operation is logged as an error
// and the next entry runs.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Methods.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"

namespace Tavik::Core {

// One entry of a scene callback list.
struct SceneEventCall {
    engine::Ref<engine::Component> target;
    std::string method;

    void Fields(engine::FieldVisitor& v) {
        v("target", target);
        v("method", method);
    }
};

namespace detail {
// Calls every entry of the copy in order; how many were called.
int RaiseSceneEventCalls(std::vector<SceneEventCall> calls, const engine::MethodArgument& argument);
}  // namespace detail

template <class... Args>
class SceneEvent {
    static_assert(sizeof...(Args) <= 2, "a scene callback list passes at most two objects");

public:
    std::vector<SceneEventCall> calls;
    engine::Event<Args...> listeners;

    void AddCall(engine::Component* target, std::string method) { calls.push_back({target, std::move(method)}); }
    std::size_t Count() const { return calls.size() + listeners.Count(); }

    // Returns how many scene entries were called.
    int Invoke(Args... args) {
        engine::MethodArgument argument;
        SetObjects(argument, args...);
        const int called = detail::RaiseSceneEventCalls(calls, argument);
        listeners.Invoke(args...);
        return called;
    }
    int operator()(Args... args) { return Invoke(args...); }

    void Fields(engine::FieldVisitor& v) { v("calls", calls); }

private:
    static void SetObjects(engine::MethodArgument&) {}
    template <class A>
    static void SetObjects(engine::MethodArgument& argument, A first) {
        argument.objectParameter = first;
    }
    template <class A, class B>
    static void SetObjects(engine::MethodArgument& argument, A first, B second) {
        argument.objectParameter = first;
        argument.secondObjectParameter = second;
    }
};

}  // namespace Tavik::Core
