#pragma once
// Types: the engine's registry of named classes, in place of runtime reflection.
//
// Sections:
//   1. TypeInfo: what the registry knows about one class
//   2. Types: look-up, creation by name, "inheriting from"
//   3. Registration (ENGINE_REGISTER, ENGINE_REGISTER_FORMER)
//
// A class registers once, at namespace scope in its .cpp, with its fully qualified name:
//     ENGINE_REGISTER(Tavik::Core::Database, engine::Component);
//     ENGINE_REGISTER_FORMER(Tavik::Core::Database, "Tavik.Legacy.Database");
// The listed bases are its direct bases and interfaces; the registry follows them through the
// bases' own registrations, so every class in a chain should be registered. Anything created
// from a name that comes from outside goes through Types::Create, which only ever makes a
// registered, concrete class and logs an error (never crashes) for anything else.
//
// Classes that are never registered still get a name for log texts: FullName<T>() falls back
// to the demangled C++ name, which also includes the namespace.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

namespace engine {

class Object;
class Component;

// The per-frame callbacks of a component class that it overrides (bits), so that the engine's
// frame passes visit only the components that have something to do in them.
enum FrameCallback : std::uint8_t {
    kOnFrameCallback = 1,
    kOnLateFrameCallback = 2,
    kOnPhysicsStepCallback = 4,
    kOnDrawOverlayCallback = 8,
    kAllFrameCallbacks = 15,
};

// ---- 1. TypeInfo ------------------------------------------------------------------------

struct TypeInfo {
    struct Base {
        std::type_index type;
        void* (*upcast)(void*);  // derived* (as void*) -> base* (as void*)
    };

    std::string fullName;   // "Tavik::Core::Database"
    std::string shortName;  // "Database"
    std::vector<std::string> formerNames;
    std::type_index type = typeid(void);
    std::vector<Base> bases;
    bool isAbstract = false;
    // True for entries made by the engine itself on first use (AddComponent), which know the
    // class's factory but not its bases.
    bool implicit = false;
    void* (*create)() = nullptr;  // null when abstract or not default-constructible
    void (*destroy)(void*) = nullptr;
    // Upcast to Object when the class is one (null otherwise).
    Object* (*asObject)(void*) = nullptr;
    // For components: the FrameCallback bits of the callbacks the class overrides.
    std::uint8_t frameCallbacks = kAllFrameCallbacks;

    // This class, or one of its registered bases (transitively), is `other`.
    bool IsA(std::type_index other) const;
    // Converts a pointer to an object of this class to a pointer to base `target`; null when
    // `target` is not a base reachable through registrations.
    void* UpcastTo(void* object, std::type_index target) const;
};

// ---- 2. Types ---------------------------------------------------------------------------

class Types {
public:
    // By full name ("A::B::C" or "A.B.C"), then former names, then the short name when exactly
    // one registered class has it. Null when unknown.
    static const TypeInfo* Find(std::string_view name);
    static const TypeInfo* Find(std::type_index type);
    template <class T>
    static const TypeInfo* Find() {
        return Find(std::type_index(typeid(T)));
    }

    // Makes a new object of the named class as a T. Null, with an error logged, when the name
    // is unknown, the class is abstract or has no factory, or it is not a T.
    template <class T>
    static std::unique_ptr<T> Create(std::string_view name) {
        void* p = CreateAs(name, std::type_index(typeid(T)));
        return std::unique_ptr<T>(static_cast<T*>(p));
    }
    // The same for engine objects (components, data assets).
    static std::unique_ptr<Object> Create(std::string_view name);
    // Makes a new object of exactly this registered class (used by Instantiate's copy).
    static std::unique_ptr<Object> CreateObject(const TypeInfo& info);

    // Every registered class (explicit registrations only) that is T or derives from it,
    // excluding T itself, sorted by full name so the order never depends on link order.
    template <class T>
    static std::vector<const TypeInfo*> InheritingFrom() {
        return InheritingFrom(std::type_index(typeid(T)));
    }
    static std::vector<const TypeInfo*> InheritingFrom(std::type_index base);

    // Names for log texts: registered names where known, else from the C++ type.
    static std::string FullName(std::type_index type);
    static std::string ShortName(std::type_index type);
    template <class T>
    static std::string FullName() {
        return FullName(std::type_index(typeid(T)));
    }
    template <class T>
    static std::string ShortName() {
        return ShortName(std::type_index(typeid(T)));
    }
    // The demangled C++ name of a type.
    static std::string Demangle(const std::type_info& type);
    static std::string DemangleName(const char* mangled);

    // Registration back end (used by the macros and by AddComponent).
    static void Add(TypeInfo info);
    static void AddFormerName(std::type_index type, std::string name);
    template <class T>
    static void EnsureImplicit();

private:
    static void* CreateAs(std::string_view name, std::type_index target);
};

// ---- 3. Registration --------------------------------------------------------------------

namespace detail {

template <class T>
void* CreateInstance() {
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        return new T();
    } else {
        return nullptr;
    }
}

template <class T>
void DestroyInstance(void* p) {
    delete static_cast<T*>(p);
}

template <class T, class B>
void* Upcast(void* p) {
    return static_cast<B*>(static_cast<T*>(p));
}

template <class T>
Object* AsObject(void* p) {
    if constexpr (std::is_base_of_v<Object, T>) {
        return static_cast<Object*>(static_cast<T*>(p));
    } else {
        return nullptr;
    }
}

// True when T's `name` is still Component's own (T does not override it). A class where the
// look-up is ambiguous counts as overriding, so it is never skipped.
#define ENGINE_KEEPS_DEFAULT_CALLBACK(name) \
    requires { requires std::is_same_v<decltype(&T::name), decltype(&C::name)>; }

template <class T, class C = Component>
constexpr std::uint8_t FrameCallbacksOf() {
    if constexpr (!std::is_base_of_v<C, T>) {
        return kAllFrameCallbacks;
    } else {
        std::uint8_t callbacks = 0;
        if constexpr (!ENGINE_KEEPS_DEFAULT_CALLBACK(OnFrame)) callbacks |= kOnFrameCallback;
        if constexpr (!ENGINE_KEEPS_DEFAULT_CALLBACK(OnLateFrame)) callbacks |= kOnLateFrameCallback;
        if constexpr (!ENGINE_KEEPS_DEFAULT_CALLBACK(OnPhysicsStep)) callbacks |= kOnPhysicsStepCallback;
        if constexpr (!ENGINE_KEEPS_DEFAULT_CALLBACK(OnDrawOverlay)) callbacks |= kOnDrawOverlayCallback;
        return callbacks;
    }
}

#undef ENGINE_KEEPS_DEFAULT_CALLBACK

template <class T, class... Bases>
TypeInfo MakeTypeInfo(std::string_view fullName) {
    static_assert((std::is_base_of_v<Bases, T> && ...), "ENGINE_REGISTER: every listed base must be a base");
    TypeInfo info;
    info.fullName = std::string(fullName);
    info.type = std::type_index(typeid(T));
    info.bases = {TypeInfo::Base{std::type_index(typeid(Bases)), &Upcast<T, Bases>}...};
    info.isAbstract = std::is_abstract_v<T>;
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = &CreateInstance<T>;
    }
    info.destroy = &DestroyInstance<T>;
    info.asObject = &AsObject<T>;
    info.frameCallbacks = FrameCallbacksOf<T>();
    return info;
}

template <class T, class... Bases>
struct TypeRegistration {
    explicit TypeRegistration(const char* fullName) { Types::Add(MakeTypeInfo<T, Bases...>(fullName)); }
};

struct FormerNameRegistration {
    template <class... Names>
    FormerNameRegistration(std::type_index type, Names... names) {
        (Types::AddFormerName(type, std::string(names)), ...);
    }
};

}  // namespace detail

template <class T>
void Types::EnsureImplicit() {
    static const bool once = [] {
        if (!Find(std::type_index(typeid(T)))) {
            TypeInfo info = detail::MakeTypeInfo<T>(Demangle(typeid(T)));
            info.implicit = true;
            Add(std::move(info));
        }
        return true;
    }();
    (void)once;
}

}  // namespace engine

#define ENGINE_TYPES_CONCAT_(a, b) a##b
#define ENGINE_TYPES_CONCAT(a, b) ENGINE_TYPES_CONCAT_(a, b)

// Registers Type (fully qualified, at namespace scope) with its direct bases and interfaces.
#define ENGINE_REGISTER(Type, ...)                                                                  \
    static const ::engine::detail::TypeRegistration<Type __VA_OPT__(, ) __VA_ARGS__> ENGINE_TYPES_CONCAT( \
        engineTypeRegistration_, __LINE__) {                                                        \
        #Type                                                                                       \
    }

// Adds names a class was formerly known by (data written under an old name still loads).
#define ENGINE_REGISTER_FORMER(Type, ...)                                                           \
    static const ::engine::detail::FormerNameRegistration ENGINE_TYPES_CONCAT(engineFormerNames_, __LINE__) { \
        std::type_index(typeid(Type)), __VA_ARGS__                                                  \
    }
