#pragma once
// Methods: components' operations callable by name, for data that names an operation (the
// events inside animation clips, callback lists bound in scene data).
//
// Sections:
//   1. MethodArgument: the optional argument a caller passes
//   2. Methods: registration and invocation by name
//   3. Registration (ENGINE_METHOD, ENGINE_METHOD_NAMED)
//
// A class lists an operation once, at namespace scope in its .cpp:
//     ENGINE_METHOD(UIBaseScreen, OnHideAnimationFinished);
//     ENGINE_METHOD_NAMED(GenericAnimation, "OnAnimationHit", &GenericAnimation::OnAnimationHit);
// The operation may take nothing, one number (int-like or float-like), one text, one or two
// pointers to engine objects, or the whole MethodArgument; the matching part of the argument is
// passed. A pointer parameter gets the argument's object (the first or second) when it is
// alive and of the parameter's class, else null. Its result is ignored. An
// overloaded member needs ENGINE_METHOD_NAMED with a static_cast to pick the overload. A
// virtual operation registered on a base class reaches the overrides of derived classes.

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "engine/core/Ref.h"
#include "engine/types/Types.h"

namespace engine {

class Component;
class SceneObject;

// ---- 1. MethodArgument ------------------------------------------------------------------

struct MethodArgument {
    int intParameter = 0;
    float floatParameter = 0.0f;
    std::string stringParameter;
    // Weak, so an argument kept by a caller never reaches a destroyed object.
    ObjectRef objectParameter;
    ObjectRef secondObjectParameter;
};

// ---- 2. Methods -------------------------------------------------------------------------

class Methods {
public:
    // Calls `component`'s operation when the component is of the registered class; false
    // otherwise. A null argument only tests the class and calls nothing.
    using Invoker = bool (*)(Component& component, const MethodArgument* argument);

    static void Add(std::type_index type, std::string name, Invoker invoker);

    // True when the component's class (or a base) lists an operation of this name.
    static bool Has(const Component& component, std::string_view name);
    // Calls the operation on this component; false (nothing called) when it has none. What
    // the operation throws is logged and counts as called.
    static bool Invoke(Component& component, std::string_view name, const MethodArgument& argument = {});
    // Calls the operation on every component of the object that has it, in component order
    // (disabled components included, components being destroyed skipped). Returns how many
    // components were called.
    static int InvokeOnObject(SceneObject& object, std::string_view name, const MethodArgument& argument = {});
};

// ---- 3. Registration --------------------------------------------------------------------

namespace detail {

template <class P, std::size_t Index = 0>
decltype(auto) MethodArgumentFor(const MethodArgument& a) {
    using D = std::remove_cvref_t<P>;
    if constexpr (std::is_pointer_v<D> && std::is_base_of_v<Object, std::remove_cv_t<std::remove_pointer_t<D>>>) {
        const ObjectRef& object = Index == 0 ? a.objectParameter : a.secondObjectParameter;
        return dynamic_cast<D>(object.Get());
    } else if constexpr (Index != 0) {
        static_assert(sizeof(D) == 0, "only a pair of object pointers makes a two-argument named operation");
    } else if constexpr (std::is_same_v<D, MethodArgument>) {
        return (a);
    } else if constexpr (std::is_same_v<D, bool>) {
        return a.intParameter != 0;
    } else if constexpr (std::is_enum_v<D>) {
        return static_cast<D>(a.intParameter);
    } else if constexpr (std::is_integral_v<D>) {
        return static_cast<D>(a.intParameter);
    } else if constexpr (std::is_floating_point_v<D>) {
        return static_cast<D>(a.floatParameter);
    } else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) {
        return D(a.stringParameter);
    } else if constexpr (std::is_same_v<D, const char*>) {
        return a.stringParameter.c_str();
    } else {
        static_assert(sizeof(D) == 0, "a named operation takes nothing, a number, a text, object pointers or a MethodArgument");
    }
}

template <class T, class C, class R>
void CallMember(T& target, R (C::*fn)(), const MethodArgument&) {
    (target.*fn)();
}
template <class T, class C, class R, class P>
void CallMember(T& target, R (C::*fn)(P), const MethodArgument& a) {
    (target.*fn)(MethodArgumentFor<P>(a));
}
template <class T, class C, class R, class P, class Q>
void CallMember(T& target, R (C::*fn)(P, Q), const MethodArgument& a) {
    (target.*fn)(MethodArgumentFor<P>(a), MethodArgumentFor<Q, 1>(a));
}
template <class T, class C, class R, class... P>
void CallMember(T& target, R (C::*fn)(P...) const, const MethodArgument& a) {
    static_assert(sizeof...(P) <= 1, "a constant named operation takes at most one argument");
    (target.*fn)(MethodArgumentFor<P>(a)...);
}

template <class T, auto Fn>
bool InvokeMethod(Component& component, const MethodArgument* argument) {
    T* target = dynamic_cast<T*>(&component);
    if (!target) return false;
    if (argument) CallMember(*target, Fn, *argument);
    return true;
}

struct MethodRegistration {
    MethodRegistration(std::type_index type, const char* name, Methods::Invoker invoker) {
        Methods::Add(type, name, invoker);
    }
};

}  // namespace detail

}  // namespace engine

// Lists Type's operation Name (an unambiguous member) under its own name.
#define ENGINE_METHOD(Type, Name)                                                                  \
    static const ::engine::detail::MethodRegistration ENGINE_TYPES_CONCAT(engineMethod_, __LINE__) { \
        std::type_index(typeid(Type)), #Name, &::engine::detail::InvokeMethod<Type, &Type::Name>      \
    }

// Lists a member (any constant member pointer, e.g. a static_cast overload) under `name`.
#define ENGINE_METHOD_NAMED(Type, name, member)                                                    \
    static const ::engine::detail::MethodRegistration ENGINE_TYPES_CONCAT(engineMethod_, __LINE__) { \
        std::type_index(typeid(Type)), name, &::engine::detail::InvokeMethod<Type, member>           \
    }
