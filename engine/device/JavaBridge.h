#pragma once
// JavaBridge: the engine's bridge to the platform's Java classes. On this machine there is no
// Java virtual machine: C++ implementations are registered behind the class names, and the
// game's code calls them exactly as it would call Java, by class name, method name and typed
// arguments.
//
// Sections:
//   1. Values: JavaValue, JavaArgs, JavaException
//   2. JavaObject: a reference to a Java-side object
//   3. JavaProxy: a C++ object that Java calls back by method name
//   4. JavaInstance: the Java side of an object or of a class (what implementations derive from)
//   5. JavaClass: static calls and fields of a class by name
//   6. JavaBridge: the registry of classes
//   7. Conversions and template definitions
//
// Failures. Every failure of a Java call reaches the caller as a thrown JavaException, as a
// Java exception would: an unregistered class, an unknown method or field, arguments that fit
// no overload, a result of another type than asked for, a call on a null object, and whatever
// the implementation itself throws. Callers that must go on catch JavaException around the
// call (for example "any error gives the fallback"). The bridge's own errors (everything but
// what the implementation throws) are also written to the log as errors, so that a wrong name
// never goes unseen even when the caller swallows the exception.
//
// Threads. Registration and look-ups are safe from any thread. An implementation's methods
// run on the calling thread; implementations that keep state guard it themselves. A proxy may
// be called back on any thread (see JavaProxy).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class JavaInstance;
class JavaProxy;

// ---- 1. Values ----------------------------------------------------------------------------

struct JavaNull {
    bool operator==(const JavaNull&) const = default;
};

using JavaStringArray = std::vector<std::string>;
using JavaProxyPtr = std::shared_ptr<JavaProxy>;

// A Java exception as the caller sees it. `javaType` is the Java class of the exception
// ("java.lang.NoSuchMethodError", "java.lang.IllegalStateException", ...); what() is
// "<javaType>: <message>".
class JavaException : public std::runtime_error {
public:
    JavaException(std::string javaType, const std::string& message);
    const std::string& javaType() const { return javaType_; }
    const std::string& message() const { return message_; }

private:
    std::string javaType_;
    std::string message_;
};

// ---- 2. JavaObject ------------------------------------------------------------------------

// A reference to an object on the Java side; empty means Java's null. Copies refer to the
// same object; the object lives while any reference (or the Java side) holds it. Dispose
// releases this reference early, as the engine's release of a Java reference does.
class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(std::shared_ptr<JavaInstance> instance) : instance_(std::move(instance)) {}

    // A new object of a registered class, made by the class's constructor with these
    // arguments (for example JavaObject::New("android.os.Bundle")).
    template <class... A>
    static JavaObject New(std::string_view className, A&&... args);

    bool IsNull() const { return instance_ == nullptr; }
    explicit operator bool() const { return !IsNull(); }
    // The Java class name of the object; empty for null.
    std::string className() const;

    template <class T = void, class... A>
    T Call(std::string_view method, A&&... args) const;
    template <class T>
    T Get(std::string_view field) const;

    void Dispose() { instance_.reset(); }

    // The implementation behind the object, for the Java side (a registered class reading an
    // object passed to it, or a test looking into a recorded one).
    const std::shared_ptr<JavaInstance>& instance() const { return instance_; }
    template <class I>
    std::shared_ptr<I> As() const {
        return std::dynamic_pointer_cast<I>(instance_);
    }

    bool operator==(const JavaObject& other) const { return instance_ == other.instance_; }

private:
    std::shared_ptr<JavaInstance> instance_;
};

// A bool, int, long, float, double, string, string array, object, proxy or null.
using JavaValue = std::variant<JavaNull, bool, std::int32_t, std::int64_t, float, double, std::string,
                               JavaStringArray, JavaObject, JavaProxyPtr>;
using JavaArgs = std::vector<JavaValue>;

// A short readable form for logs: strings quoted, objects by class name.
std::string JavaValueToString(const JavaValue& value);
// The Java type name of a value's kind ("int", "java.lang.String", ...), for messages.
std::string JavaValueTypeName(const JavaValue& value);

// The Java value of a C++ argument; the conversion rules are in section 7.
template <class T>
JavaValue ToJavaValue(T&& value);
// The C++ value of a Java value; throws JavaException (ClassCastException) when it does not fit.
template <class T>
T JavaCast(const JavaValue& value);

namespace detail {
using JavaMethod = std::function<JavaValue(const JavaArgs&)>;
struct JavaOverload {
    int arity;  // -1: takes any arguments and sorts them out itself
    JavaMethod method;
};
// Turns a callable into a JavaOverload: one taking `const JavaArgs&` stays raw, any other is
// bound to its parameter types, converted with JavaCast.
template <class F>
JavaOverload MakeOverload(std::string name, F fn);
// Raised by the bridge for its own errors (logged before they are thrown).
[[noreturn]] void ThrowBridgeError(const std::string& javaType, const std::string& message);
}  // namespace detail

// ---- 3. JavaProxy -------------------------------------------------------------------------

// A C++ object standing in for a Java interface (a listener): the Java side calls its methods
// by name with arguments, possibly on a thread of its own. Handlers are registered by method
// name, either taking `const JavaArgs&` or typed parameters:
//
//     auto listener = std::make_shared<JavaProxy>("com.example.Listener");
//     listener->Handle("Received", [](std::string json) { ... });
//
// or a subclass registers them in its constructor. Invoke is the engine's boundary for Java
// callbacks: whatever a handler throws is logged with its origin and does not reach the Java
// side; an unknown method is a logged error. Invoke runs the handler on the calling thread:
// handlers that touch game state hand their work to the main thread themselves.
class JavaProxy {
public:
    explicit JavaProxy(std::string interfaceName);
    virtual ~JavaProxy();
    JavaProxy(const JavaProxy&) = delete;
    JavaProxy& operator=(const JavaProxy&) = delete;

    const std::string& interfaceName() const { return interfaceName_; }

    template <class F>
    void Handle(std::string method, F fn) {
        AddHandler(method, detail::MakeOverload(method, std::move(fn)));
    }
    bool HasHandler(std::string_view method) const;

    // Called by the Java side. Gives the handler's result, or null when the method is unknown
    // or the handler threw.
    JavaValue Invoke(std::string_view method, const JavaArgs& args = {});
    template <class... A>
        requires(sizeof...(A) > 0 && !(sizeof...(A) == 1 && (std::is_same_v<std::decay_t<A>, JavaArgs> && ...)))
    JavaValue Invoke(std::string_view method, A&&... args) {
        return Invoke(method, JavaArgs{ToJavaValue(std::forward<A>(args))...});
    }

private:
    void AddHandler(const std::string& method, detail::JavaOverload overload);

    std::string interfaceName_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<detail::JavaOverload>, std::less<>> handlers_;
};

// ---- 4. JavaInstance ----------------------------------------------------------------------

// The Java side of one object, or of one class (whose methods are then the static methods and
// whose "<init>" method is the constructor). Implementations derive from it and declare their
// methods and fields in their constructor, before the object is shared; a method name may be
// declared more than once for overloads of different argument counts. Methods run on the
// calling thread, so an implementation with state guards it.
class JavaInstance : public std::enable_shared_from_this<JavaInstance> {
public:
    explicit JavaInstance(std::string className);
    virtual ~JavaInstance();
    JavaInstance(const JavaInstance&) = delete;
    JavaInstance& operator=(const JavaInstance&) = delete;

    const std::string& className() const { return className_; }

    // Runs the method: the overload with exactly this many parameters, else one taking any.
    // Throws JavaException for an unknown method or arguments that fit no overload, and lets
    // through what the method throws (anything other than a JavaException turned into a
    // java.lang.RuntimeException).
    JavaValue Invoke(std::string_view method, const JavaArgs& args);
    JavaValue GetField(std::string_view field) const;
    bool HasMethod(std::string_view method) const;

    // This object as a JavaObject (the instance must be owned by a shared_ptr).
    JavaObject Self() { return JavaObject(shared_from_this()); }

protected:
    template <class F>
    void Method(std::string name, F fn) {
        methods_[name].push_back(detail::MakeOverload(name, std::move(fn)));
    }
    void Field(std::string name, std::function<JavaValue()> getter) { fields_[std::move(name)] = std::move(getter); }

private:
    std::string className_;
    std::map<std::string, std::vector<detail::JavaOverload>, std::less<>> methods_;
    std::map<std::string, std::function<JavaValue()>, std::less<>> fields_;
};

// ---- 5. JavaClass -------------------------------------------------------------------------

// A handle on a Java class by name. Making one never fails; calling through one whose class is
// not registered throws a JavaException (java.lang.ClassNotFoundException) and logs an error.
class JavaClass {
public:
    explicit JavaClass(std::string_view name);

    const std::string& name() const { return name_; }
    // True when a class stands behind the name (a probe that logs nothing).
    bool IsValid() const { return classObject_ != nullptr; }

    template <class T = void, class... A>
    T CallStatic(std::string_view method, A&&... args) const;
    template <class T>
    T GetStatic(std::string_view field) const;

    void Dispose() { classObject_.reset(); }

private:
    friend JavaValue InvokeStaticRaw(const JavaClass& javaClass, std::string_view method, const JavaArgs& args);
    friend JavaValue GetStaticRaw(const JavaClass& javaClass, std::string_view field);

    std::string name_;
    std::shared_ptr<JavaInstance> classObject_;
};

// Untyped calls, for code that forwards values it does not know the types of.
JavaValue InvokeStaticRaw(const JavaClass& javaClass, std::string_view method, const JavaArgs& args);
JavaValue GetStaticRaw(const JavaClass& javaClass, std::string_view field);
JavaValue InvokeRaw(const JavaObject& object, std::string_view method, const JavaArgs& args);
JavaValue GetRaw(const JavaObject& object, std::string_view field);
JavaObject NewRaw(std::string_view className, const JavaArgs& args);

// ---- 6. JavaBridge ------------------------------------------------------------------------

class JavaBridge {
public:
    // Makes the class object of a class: its static methods and fields, and its constructor
    // as the method "<init>" returning the new JavaObject.
    using Factory = std::function<std::shared_ptr<JavaInstance>()>;

    static constexpr const char* ConstructorName = "<init>";
    // The engine's Java player class, whose static field "currentActivity" is the running
    // activity (registered by the platform layer).
    static constexpr const char* PlayerClassName = "engine.player.EnginePlayer";

    // Puts an implementation behind the name, replacing any earlier one. The class object is
    // made by the factory on first use and then kept (it holds the class's static state)
    // until the class is registered again or unregistered.
    static void RegisterClass(std::string name, Factory factory);
    static bool UnregisterClass(std::string_view name);
    static bool IsRegistered(std::string_view name);
    // The class object, made now when it was not yet; null when the name is unregistered.
    static std::shared_ptr<JavaInstance> FindClass(std::string_view name);
    static std::vector<std::string> RegisteredClasses();

    // Used by ScopedJavaClass to put back what it replaced.
    struct Registration {
        Factory factory;
        std::shared_ptr<JavaInstance> classObject;
    };
    static std::shared_ptr<Registration> Take(std::string_view name);
    static void Restore(std::string name, std::shared_ptr<Registration> registration);
};

// Registers a class for one scope (a test's fake) and puts back what was there before.
class ScopedJavaClass {
public:
    ScopedJavaClass(std::string name, JavaBridge::Factory factory);
    ~ScopedJavaClass();
    ScopedJavaClass(const ScopedJavaClass&) = delete;
    ScopedJavaClass& operator=(const ScopedJavaClass&) = delete;

private:
    std::string name_;
    std::shared_ptr<JavaBridge::Registration> previous_;
};

// ---- 7. Conversions and template definitions ---------------------------------------------

// Arguments: bool -> boolean; signed integers up to 32 bits and enumerations -> int; other
// integers -> long; float -> float; double -> double; text -> String; a vector of strings ->
// String[]; JavaObject -> the object; a shared_ptr to a JavaProxy (or a subclass) -> the proxy;
// nullptr -> null; a JavaValue as it is.
template <class T>
JavaValue ToJavaValue(T&& value) {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, JavaValue>) {
        return std::forward<T>(value);
    } else if constexpr (std::is_same_v<D, std::nullptr_t> || std::is_same_v<D, JavaNull>) {
        return JavaNull{};
    } else if constexpr (std::is_same_v<D, bool>) {
        return value;
    } else if constexpr (std::is_enum_v<D>) {
        return static_cast<std::int32_t>(value);
    } else if constexpr (std::is_integral_v<D>) {
        if constexpr (std::is_signed_v<D> && sizeof(D) <= 4) {
            return static_cast<std::int32_t>(value);
        } else {
            return static_cast<std::int64_t>(value);
        }
    } else if constexpr (std::is_same_v<D, float> || std::is_same_v<D, double>) {
        return value;
    } else if constexpr (std::is_convertible_v<T, std::string_view>) {
        return std::string(std::string_view(value));
    } else if constexpr (std::is_same_v<D, JavaStringArray> || std::is_same_v<D, JavaObject>) {
        return std::forward<T>(value);
    } else if constexpr (requires { std::shared_ptr<JavaProxy>(value); }) {
        return JavaProxyPtr(value);
    } else {
        static_assert(sizeof(D) == 0, "no Java form for this argument type");
    }
}

namespace detail {
// A value of the wrong kind (an argument or a result): a bridge error, logged and thrown as
// java.lang.ClassCastException.
[[noreturn]] void ThrowCastError(const JavaValue& value, const char* wanted);
}  // namespace detail

// Results: the same kinds, with the widening Java allows (int -> long, int/long -> float and
// double, float -> double); null reads as an empty string, an empty array, a null object or a
// null proxy; void ignores the value.
template <class T>
T JavaCast(const JavaValue& value) {
    if constexpr (std::is_void_v<T>) {
        return;
    } else if constexpr (std::is_same_v<T, JavaValue>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (const bool* v = std::get_if<bool>(&value)) return *v;
        detail::ThrowCastError(value, "boolean");
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (const auto* v = std::get_if<std::int32_t>(&value)) return *v;
        detail::ThrowCastError(value, "int");
    } else if constexpr (std::is_same_v<T, std::int64_t> || std::is_same_v<T, long long>) {
        if (const auto* v = std::get_if<std::int64_t>(&value)) return static_cast<T>(*v);
        if (const auto* v = std::get_if<std::int32_t>(&value)) return static_cast<T>(*v);
        detail::ThrowCastError(value, "long");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (const auto* v = std::get_if<float>(&value)) return static_cast<T>(*v);
        if (const auto* v = std::get_if<std::int32_t>(&value)) return static_cast<T>(*v);
        if (const auto* v = std::get_if<std::int64_t>(&value)) return static_cast<T>(*v);
        if constexpr (std::is_same_v<T, double>) {
            if (const auto* v = std::get_if<double>(&value)) return *v;
        }
        detail::ThrowCastError(value, std::is_same_v<T, float> ? "float" : "double");
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (const auto* v = std::get_if<std::string>(&value)) return *v;
        if (std::holds_alternative<JavaNull>(value)) return std::string();
        detail::ThrowCastError(value, "java.lang.String");
    } else if constexpr (std::is_same_v<T, JavaStringArray>) {
        if (const auto* v = std::get_if<JavaStringArray>(&value)) return *v;
        if (std::holds_alternative<JavaNull>(value)) return JavaStringArray();
        detail::ThrowCastError(value, "java.lang.String[]");
    } else if constexpr (std::is_same_v<T, JavaObject>) {
        if (const auto* v = std::get_if<JavaObject>(&value)) return *v;
        if (std::holds_alternative<JavaNull>(value)) return JavaObject();
        detail::ThrowCastError(value, "java.lang.Object");
    } else if constexpr (std::is_same_v<T, JavaProxyPtr>) {
        if (const auto* v = std::get_if<JavaProxyPtr>(&value)) return *v;
        if (std::holds_alternative<JavaNull>(value)) return JavaProxyPtr();
        detail::ThrowCastError(value, "java.lang.reflect.Proxy");
    } else {
        static_assert(sizeof(T) == 0, "no C++ form for this Java result type");
    }
}

namespace detail {

template <class Sig>
struct JavaBinder;

template <class R, class... P>
struct JavaBinder<std::function<R(P...)>> {
    template <class F, std::size_t... I>
    static JavaValue Call(F& fn, const JavaArgs& args, std::index_sequence<I...>) {
        if constexpr (std::is_void_v<R>) {
            fn(JavaCast<std::remove_cvref_t<P>>(args[I])...);
            return JavaNull{};
        } else {
            return ToJavaValue(fn(JavaCast<std::remove_cvref_t<P>>(args[I])...));
        }
    }

    template <class F>
    static JavaOverload Make(std::string name, F fn) {
        constexpr int arity = static_cast<int>(sizeof...(P));
        JavaMethod method = [fn = std::move(fn), name = std::move(name)](const JavaArgs& args) mutable -> JavaValue {
            if (args.size() != sizeof...(P)) {
                ThrowBridgeError("java.lang.NoSuchMethodError",
                                 name + " takes " + std::to_string(sizeof...(P)) + " arguments, not " +
                                     std::to_string(args.size()));
            }
            return Call(fn, args, std::index_sequence_for<P...>{});
        };
        return JavaOverload{arity, std::move(method)};
    }
};

template <class F>
JavaOverload MakeOverload(std::string name, F fn) {
    if constexpr (std::is_invocable_v<F&, const JavaArgs&>) {
        using R = std::invoke_result_t<F&, const JavaArgs&>;
        JavaMethod method = [fn = std::move(fn)](const JavaArgs& args) mutable -> JavaValue {
            if constexpr (std::is_void_v<R>) {
                fn(args);
                return JavaNull{};
            } else {
                return ToJavaValue(fn(args));
            }
        };
        return JavaOverload{-1, std::move(method)};
    } else {
        return JavaBinder<decltype(std::function{fn})>::Make(std::move(name), std::move(fn));
    }
}

}  // namespace detail

template <class... A>
JavaObject JavaObject::New(std::string_view className, A&&... args) {
    return NewRaw(className, JavaArgs{ToJavaValue(std::forward<A>(args))...});
}

template <class T, class... A>
T JavaObject::Call(std::string_view method, A&&... args) const {
    return JavaCast<T>(InvokeRaw(*this, method, JavaArgs{ToJavaValue(std::forward<A>(args))...}));
}

template <class T>
T JavaObject::Get(std::string_view field) const {
    return JavaCast<T>(GetRaw(*this, field));
}

template <class T, class... A>
T JavaClass::CallStatic(std::string_view method, A&&... args) const {
    return JavaCast<T>(InvokeStaticRaw(*this, method, JavaArgs{ToJavaValue(std::forward<A>(args))...}));
}

template <class T>
T JavaClass::GetStatic(std::string_view field) const {
    return JavaCast<T>(GetStaticRaw(*this, field));
}

}  // namespace engine
