/*
 * Carries calls made by class, method or field name to the C++ implementations registered behind
 * those names, and turns failures into JavaException. A static call goes from the JavaClass handle
 * through RequireClass, and if need be FindClass, to the class object's JavaInstance::Invoke; a
 * call on an object goes there straight from the instance it holds. Calls in the other direction
 * enter through JavaProxy::Invoke, which answers null where JavaInstance would throw. The registry
 * is shared by all threads and its mutex is held only for map and slot access, never while a
 * factory runs or a class object is released.
 */
#include "engine/device/JavaBridge.h"

// Sections:
//   1. Values and errors
//   2. JavaProxy
//   3. JavaInstance
//   4. Calls through JavaClass and JavaObject
//   5. The registry

#include <sstream>

#include "engine/core/Guard.h"
#include "engine/log/Debug.h"

namespace engine {

// ---- 1. Values and errors -----------------------------------------------------------------

JavaException::JavaException(std::string javaType, const std::string& message)
    : std::runtime_error(javaType + ": " + message), javaType_(std::move(javaType)), message_(message) {}

// The case numbers are positions in the JavaValue variant, so adding or reordering its
// alternatives means renumbering here. The default branch is the proxy at index 9; a null object
// or null proxy reads "null", like JavaNull.
std::string JavaValueTypeName(const JavaValue& value) {
    switch (value.index()) {
        case 0: return "null";
        case 1: return "boolean";
        case 2: return "int";
        case 3: return "long";
        case 4: return "float";
        case 5: return "double";
        case 6: return "java.lang.String";
        case 7: return "java.lang.String[]";
        case 8: {
            const auto& object = std::get<JavaObject>(value);
            return object.IsNull() ? "null" : object.className();
        }
        default: {
            const auto& proxy = std::get<JavaProxyPtr>(value);
            return proxy ? proxy->interfaceName() : "null";
        }
    }
}

std::string JavaValueToString(const JavaValue& value) {
    std::ostringstream out;
    std::visit(
        [&out](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // The branches for bool and the class types must stay ahead of the final else, which
            // streams the four number types as they are. Without its own branch a bool would print
            // as 1 or 0.
            if constexpr (std::is_same_v<V, JavaNull>) {
                out << "null";
            } else if constexpr (std::is_same_v<V, bool>) {
                out << (v ? "true" : "false");
            } else if constexpr (std::is_same_v<V, std::string>) {
                out << '"' << v << '"';
            } else if constexpr (std::is_same_v<V, JavaStringArray>) {
                // An array of a and b prints as ["a", "b"]; the separator is skipped at index 0.
                // Quotes inside the strings are not escaped, so this form is for reading, not
                // parsing.
                out << '[';
                for (std::size_t i = 0; i < v.size(); ++i) out << (i ? ", " : "") << '"' << v[i] << '"';
                out << ']';
            } else if constexpr (std::is_same_v<V, JavaObject>) {
                out << (v.IsNull() ? std::string("null") : v.className());
            } else if constexpr (std::is_same_v<V, JavaProxyPtr>) {
                out << (v ? "proxy " + v->interfaceName() : std::string("null"));
            } else {
                out << v;
            }
        },
        value);
    return out.str();
}

namespace detail {

void ThrowBridgeError(const std::string& javaType, const std::string& message) {
    // Built before logging so that the log line carries the same "type: message" text the catcher
    // gets from what().
    JavaException error(javaType, message);
    Debug::LogError(std::string("JavaBridge: ") + error.what());
    throw error;
}

// Reading the int 5 as a bool gives the message "int 5 cannot be read as boolean".
void ThrowCastError(const JavaValue& value, const char* wanted) {
    ThrowBridgeError("java.lang.ClassCastException",
                     JavaValueTypeName(value) + " " + JavaValueToString(value) + " cannot be read as " + wanted);
}

}  // namespace detail

// ---- 2. JavaProxy -------------------------------------------------------------------------

JavaProxy::JavaProxy(std::string interfaceName) : interfaceName_(std::move(interfaceName)) {}

JavaProxy::~JavaProxy() = default;

// Adds to the overloads of the name and never replaces one. Invoke takes the last match, so a
// later handler with the same argument count hides the earlier one.
void JavaProxy::AddHandler(const std::string& method, detail::JavaOverload overload) {
    std::lock_guard lock(mutex_);
    handlers_[method].push_back(std::move(overload));
}

bool JavaProxy::HasHandler(std::string_view method) const {
    std::lock_guard lock(mutex_);
    return handlers_.find(method) != handlers_.end();
}

JavaValue JavaProxy::Invoke(std::string_view method, const JavaArgs& args) {
    detail::JavaMethod chosen;
    {
        // The handler is copied out so that it runs without the lock: a handler may register
        // another one, or the Java side may call back again from inside it.
        std::lock_guard lock(mutex_);
        auto found = handlers_.find(method);
        if (found != handlers_.end()) {
            // The loop runs on after a match, so the latest registration wins. With overloads of
            // arity 1, 1 and -1, one argument picks the second, while three arguments match no
            // exact count and fall through to the -1 overload.
            for (const auto& overload : found->second) {
                if (overload.arity == static_cast<int>(args.size())) chosen = overload.method;
            }
            if (!chosen) {
                for (const auto& overload : found->second) {
                    if (overload.arity < 0) chosen = overload.method;
                }
            }
        }
    }
    if (!chosen) {
        Debug::LogError("JavaProxy " + interfaceName_ + " has no method '" + std::string(method) + "' taking " +
                        std::to_string(args.size()) + " arguments");
        return JavaNull{};
    }
    // Preset to null because a throwing handler never reaches the assignment inside the guarded
    // lambda.
    JavaValue result = JavaNull{};
    const std::string origin = "Java callback " + interfaceName_ + "." + std::string(method);
    (void)Guard(origin, [&] { result = chosen(args); });
    return result;
}

// ---- 3. JavaInstance ----------------------------------------------------------------------

JavaInstance::JavaInstance(std::string className) : className_(std::move(className)) {}

JavaInstance::~JavaInstance() = default;

bool JavaInstance::HasMethod(std::string_view method) const { return methods_.find(method) != methods_.end(); }

// Picks an overload by the same rule as JavaProxy::Invoke, but takes no lock and keeps a pointer
// into methods_ instead of a copy. That holds only while no method is added, hence the rule that
// methods are declared before the object is shared.
JavaValue JavaInstance::Invoke(std::string_view method, const JavaArgs& args) {
    auto found = methods_.find(method);
    if (found == methods_.end()) {
        detail::ThrowBridgeError("java.lang.NoSuchMethodError",
                                 "no method '" + std::string(method) + "' in class " + className_);
    }
    const detail::JavaOverload* chosen = nullptr;
    for (const auto& overload : found->second) {
        if (overload.arity == static_cast<int>(args.size())) chosen = &overload;
    }
    if (chosen == nullptr) {
        for (const auto& overload : found->second) {
            if (overload.arity < 0) chosen = &overload;
        }
    }
    if (chosen == nullptr) {
        detail::ThrowBridgeError("java.lang.NoSuchMethodError", "no method '" + std::string(method) + "' taking " +
                                                                    std::to_string(args.size()) +
                                                                    " arguments in class " + className_);
    }
    // JavaException is itself a std::exception, so its handler must come first, or its Java type
    // would be lost to java.lang.RuntimeException. The wrapped error is thrown directly, not
    // through ThrowBridgeError, so it is not logged here.
    try {
        return chosen->method(args);
    } catch (const JavaException&) {
        throw;
    } catch (const std::exception& e) {
        // The caller deals in Java exceptions only, so a C++ failure inside an implementation
        // arrives as the unchecked exception Java would give.
        throw JavaException("java.lang.RuntimeException", e.what());
    }
}

JavaValue JavaInstance::GetField(std::string_view field) const {
    auto found = fields_.find(field);
    if (found == fields_.end()) {
        detail::ThrowBridgeError("java.lang.NoSuchFieldError",
                                 "no field '" + std::string(field) + "' in class " + className_);
    }
    // The stored getter runs on every read, so a field can give a different value each time.
    return found->second();
}

// ---- 4. Calls through JavaClass and JavaObject --------------------------------------------

JavaClass::JavaClass(std::string_view name) : name_(name), classObject_(JavaBridge::FindClass(name)) {}

namespace {

// A handle that found its class keeps using that class object, even after the name is registered
// again. One without it looks the name up on every call, since the result is not stored back.
// Returning the shared_ptr by value keeps the class object alive for the whole call.
std::shared_ptr<JavaInstance> RequireClass(const std::string& name, const std::shared_ptr<JavaInstance>& known) {
    if (known) return known;
    // The class may have been registered after the handle was made.
    auto found = JavaBridge::FindClass(name);
    if (!found) detail::ThrowBridgeError("java.lang.ClassNotFoundException", name);
    return found;
}

// The result refers to the pointer inside the given object, so it must not outlive that object.
// The text in what opens the error, as in "call of 'show' on a null object".
const std::shared_ptr<JavaInstance>& RequireObject(const JavaObject& object, std::string_view what) {
    if (object.IsNull()) {
        detail::ThrowBridgeError("java.lang.NullPointerException", std::string(what) + " on a null object");
    }
    return object.instance();
}

}  // namespace

JavaValue InvokeStaticRaw(const JavaClass& javaClass, std::string_view method, const JavaArgs& args) {
    return RequireClass(javaClass.name_, javaClass.classObject_)->Invoke(method, args);
}

JavaValue GetStaticRaw(const JavaClass& javaClass, std::string_view field) {
    return RequireClass(javaClass.name_, javaClass.classObject_)->GetField(field);
}

JavaValue InvokeRaw(const JavaObject& object, std::string_view method, const JavaArgs& args) {
    return RequireObject(object, "call of '" + std::string(method) + "'")->Invoke(method, args);
}

JavaValue GetRaw(const JavaObject& object, std::string_view field) {
    return RequireObject(object, "read of field '" + std::string(field) + "'")->GetField(field);
}

JavaObject NewRaw(std::string_view className, const JavaArgs& args) {
    auto classObject = RequireClass(std::string(className), nullptr);
    // Checked apart from Invoke so that a class with no constructor at all gets its own message; a
    // wrong argument count is still reported by Invoke.
    if (!classObject->HasMethod(JavaBridge::ConstructorName)) {
        detail::ThrowBridgeError("java.lang.NoSuchMethodError", "class " + std::string(className) + " has no constructor");
    }
    // A constructor result that is neither an object nor null fails in this cast as
    // ClassCastException. Both forms of null become an empty JavaObject and are caught by the next
    // check.
    JavaObject made = JavaCast<JavaObject>(classObject->Invoke(JavaBridge::ConstructorName, args));
    if (made.IsNull()) {
        detail::ThrowBridgeError("java.lang.InstantiationException", "constructor of " + std::string(className) + " gave null");
    }
    return made;
}

std::string JavaObject::className() const { return instance_ ? instance_->className() : std::string(); }

// ---- 5. The registry ----------------------------------------------------------------------

namespace {

// The mutex guards the map and also the classObject slot of each registration, which FindClass
// fills in later. The transparent comparison lets look-ups take a string_view without building a
// string.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<JavaBridge::Registration>, std::less<>> classes;
};

Registry& TheRegistry() {
    // Made on first use, so classes can be registered during static initialisation whatever the
    // order of the source files.
    static Registry registry;
    return registry;
}

}  // namespace

void JavaBridge::RegisterClass(std::string name, Factory factory) {
    // A fresh registration has no class object, so registering a name again starts its static
    // state anew.
    auto registration = std::make_shared<Registration>();
    registration->factory = std::move(factory);
    Restore(std::move(name), std::move(registration));
}

// The registration taken out is released once Take has let go of the lock. Handles that already
// hold the class object keep it alive.
bool JavaBridge::UnregisterClass(std::string_view name) { return Take(name) != nullptr; }

// Does not run the factory, so it can be true for a name whose FindClass gives null because the
// factory made nothing.
bool JavaBridge::IsRegistered(std::string_view name) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    return registry.classes.find(name) != registry.classes.end();
}

std::shared_ptr<JavaInstance> JavaBridge::FindClass(std::string_view name) {
    Registry& registry = TheRegistry();
    std::shared_ptr<Registration> registration;
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.classes.find(name);
        if (found == registry.classes.end()) return nullptr;
        // This shared copy keeps the registration alive if another thread removes or replaces the
        // name while the factory runs. The new class object then goes into the detached
        // registration and only this caller's look-up sees it.
        registration = found->second;
        if (registration->classObject) return registration->classObject;
    }
    // The class object is made without the lock, because a factory may itself look up other
    // classes. Two threads racing here may both make one; the first one stored wins.
    std::shared_ptr<JavaInstance> made = registration->factory ? registration->factory() : nullptr;
    // The failure is not remembered, so the next look-up runs the factory again.
    if (!made) {
        Debug::LogError("JavaBridge: the factory of " + std::string(name) + " made no class object");
        return nullptr;
    }
    // Declared after made, so the lock is released first, and an object that lost the race is
    // destroyed outside it.
    std::lock_guard lock(registry.mutex);
    if (!registration->classObject) registration->classObject = std::move(made);
    return registration->classObject;
}

std::vector<std::string> JavaBridge::RegisteredClasses() {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    std::vector<std::string> names;
    for (const auto& [name, registration] : registry.classes) names.push_back(name);
    return names;
}

// Hands over the whole registration, class object included, so static state survives while a class
// is set aside. An unknown name gives null, which Restore understands as nothing to put back.
std::shared_ptr<JavaBridge::Registration> JavaBridge::Take(std::string_view name) {
    Registry& registry = TheRegistry();
    std::shared_ptr<Registration> taken;
    {
        std::lock_guard lock(registry.mutex);
        auto found = registry.classes.find(name);
        if (found == registry.classes.end()) return nullptr;
        // Moving the pointer out first means the erase destroys only an empty one while the lock
        // is held.
        taken = std::move(found->second);
        registry.classes.erase(found);
    }
    return taken;
}

void JavaBridge::Restore(std::string name, std::shared_ptr<Registration> registration) {
    Registry& registry = TheRegistry();
    std::shared_ptr<Registration> replaced;
    {
        std::lock_guard lock(registry.mutex);
        // A null registration means the name had none, so whatever stands there now is removed.
        if (registration) {
            auto& slot = registry.classes[std::move(name)];
            replaced = std::move(slot);
            slot = std::move(registration);
        } else {
            auto found = registry.classes.find(name);
            if (found != registry.classes.end()) {
                replaced = std::move(found->second);
                registry.classes.erase(found);
            }
        }
    }
    // `replaced` is released here, outside the lock: its class object may hold references to
    // other classes whose release must not find the registry locked.
}

// previous_ is taken using name_, so name_ must stay the first member declared. Scopes on one name
// must end in reverse order: if B opens inside A, B holds A's registration and puts it back, and
// then A puts back the one before it.
ScopedJavaClass::ScopedJavaClass(std::string name, JavaBridge::Factory factory)
    : name_(std::move(name)), previous_(JavaBridge::Take(name_)) {
    JavaBridge::RegisterClass(name_, std::move(factory));
}

ScopedJavaClass::~ScopedJavaClass() { JavaBridge::Restore(name_, std::move(previous_)); }

}  // namespace engine
