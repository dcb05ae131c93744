#pragma once
// Field lists: how a class names its saved fields once, for every tool that reads or writes
// them (scene and prefab loading, Instantiate's copy, the record-to-JSON serializer, dumps).
//
// Sections:
//   1. Kinds and attributes
//   2. FieldRef: a typed reference to one field (numbers, enums, Refs, lists, records)
//   3. FieldVisitor and MakeFieldRef (the dispatch from a C++ type to its kind)
//
// A class lists its fields in declaration order:
//     void Fields(engine::FieldVisitor& v) { v("speed", speed); v("target", target); }
// (components and data assets override `virtual void Fields(FieldVisitor&)` and call the
// base's first). A visitor gets each field's name, kind and a typed reference, so it can read
// and write it. Nested records are plain structs with their own Fields; lists are
// std::vector of any field type except bool. An enum lists its names through a function found
// by argument-dependent look-up in the enum's namespace:
//     inline std::span<const engine::EnumEntry> EnumNamesOf(Size) {
//         static constexpr engine::EnumEntry names[] = {{"SMALL", 0}, {"NORMAL", 1}};
//         return names;
//     }
// Any other copyable type is passed as a Custom field (its type_info and address), which
// visitors that do not know it skip and Instantiate copies by assignment.

#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class FieldVisitor;

// ---- 1. Kinds and attributes ------------------------------------------------------------

enum class FieldKind {
    Bool,
    Number,
    Text,
    Enum,
    Vector2,
    Vector3,
    Vector4,
    Quaternion,
    Color,
    ObjectRef,
    List,
    Record,
    Custom,
};

enum class NumberType { Int8, Int16, Int32, Int64, UInt8, UInt16, UInt32, UInt64, Float, Double };

struct EnumEntry {
    const char* name;
    std::int64_t value;
};

// Optional per-field information for serializers that need it.
struct FieldAttributes {
    std::string_view alias;  // another member name accepted when reading
    std::uint32_t flags = 0;  // free for serializers (e.g. "do not write", "ignore when null")
};

// ---- 2. FieldRef ------------------------------------------------------------------------

namespace detail {

template <class T>
constexpr NumberType NumberTypeOf() {
    if constexpr (std::is_floating_point_v<T>) {
        return sizeof(T) == 4 ? NumberType::Float : NumberType::Double;
    } else if constexpr (std::is_signed_v<T>) {
        return sizeof(T) == 1 ? NumberType::Int8
               : sizeof(T) == 2 ? NumberType::Int16
               : sizeof(T) == 4 ? NumberType::Int32
                                : NumberType::Int64;
    } else {
        return sizeof(T) == 1 ? NumberType::UInt8
               : sizeof(T) == 2 ? NumberType::UInt16
               : sizeof(T) == 4 ? NumberType::UInt32
                                : NumberType::UInt64;
    }
}

// Converts without undefined behaviour: NaN becomes 0 and out-of-range values saturate, so a
// number from outside input can never crash or corrupt the program.
template <class T>
T SaturateFromDouble(double v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else {
        if (std::isnan(v)) return T{};
        if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

template <class T>
T SaturateFromInt(std::int64_t v) {
    if constexpr (std::is_floating_point_v<T>) {
        return static_cast<T>(v);
    } else if constexpr (std::is_signed_v<T>) {
        if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
        if (v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    } else {
        if (v < 0) return 0;
        if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
            return std::numeric_limits<T>::max();
        return static_cast<T>(v);
    }
}

}  // namespace detail

class FieldRef;

// The operations behind a FieldRef of kind Enum, ObjectRef, List, Record or Custom.
struct FieldOps {
    // Enum and Number: the stored integer type; Enum also the names.
    NumberType numberType = NumberType::Int32;
    std::span<const EnumEntry> (*enumNames)() = nullptr;
    // ObjectRef: read and write the Ref (Set refuses an object of the wrong class).
    Object* (*getObject)(const void*) = nullptr;
    bool (*setObject)(void*, Object*) = nullptr;
    // ObjectRef: the class the Ref points to. List and Custom: the element / value type.
    const std::type_info* valueType = nullptr;
    // List.
    std::size_t (*size)(const void*) = nullptr;
    void (*resize)(void*, std::size_t) = nullptr;
    FieldRef (*element)(void*, std::size_t) = nullptr;
    // Record.
    void (*visit)(void*, FieldVisitor&) = nullptr;
    // Custom: copy-assign from another value of the same type; make and free a copy.
    void (*assign)(void*, const void*) = nullptr;
    void* (*clone)(const void*) = nullptr;
    void (*destroy)(void*) = nullptr;
};

class FieldRef {
public:
    FieldRef(FieldKind kind, void* address, const FieldOps* ops) : kind_(kind), address_(address), ops_(ops) {}

    FieldKind kind() const { return kind_; }
    void* address() const { return address_; }
    const FieldOps& ops() const { return *ops_; }

    // Plain kinds: Bool -> bool, Text -> std::string, Vector2..Color -> the math type.
    template <class T>
    T& As() const {
        return *static_cast<T*>(address_);
    }

    // Number and Enum.
    NumberType numberType() const { return ops_->numberType; }
    bool IsInteger() const { return numberType() != NumberType::Float && numberType() != NumberType::Double; }
    double GetDouble() const;
    std::int64_t GetInt() const;
    void SetDouble(double v) const;
    void SetInt(std::int64_t v) const;

    // Enum.
    std::span<const EnumEntry> enumNames() const {
        return ops_->enumNames ? ops_->enumNames() : std::span<const EnumEntry>();
    }
    // The name of the current value; empty when it has none.
    std::string_view EnumName() const;
    // False (value unchanged) when no entry has this name.
    bool SetEnumByName(std::string_view name) const;

    // ObjectRef.
    Object* GetObject() const { return ops_->getObject(address_); }
    bool SetObject(Object* o) const { return ops_->setObject(address_, o); }
    const std::type_info& refTarget() const { return *ops_->valueType; }

    // List.
    std::size_t size() const { return ops_->size(address_); }
    void Resize(std::size_t n) const { ops_->resize(address_, n); }
    FieldRef Element(std::size_t i) const { return ops_->element(address_, i); }

    // Record: visits the nested record's fields.
    void VisitFields(FieldVisitor& v) const { ops_->visit(address_, v); }

    // Custom.
    const std::type_info& customType() const { return *ops_->valueType; }

private:
    FieldKind kind_;
    void* address_;
    const FieldOps* ops_;
};

// ---- 3. FieldVisitor --------------------------------------------------------------------

template <class T>
concept HasFields = requires(T& t, FieldVisitor& v) { t.Fields(v); };

template <class E>
concept HasEnumNames = std::is_enum_v<E> && requires(E e) {
    { EnumNamesOf(e) } -> std::convertible_to<std::span<const EnumEntry>>;
};

template <class T>
FieldRef MakeFieldRef(T& value);

class FieldVisitor {
public:
    virtual ~FieldVisitor() = default;

    // Called once per field, in the order the class lists them. An element of a list is
    // visited with an empty name.
    virtual void Field(std::string_view name, const FieldRef& field, const FieldAttributes& attributes) = 0;

    template <class T>
    void operator()(std::string_view name, T& value, const FieldAttributes& attributes = {}) {
        Field(name, MakeFieldRef(value), attributes);
    }
};

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

template <class T>
const FieldOps* NumberOps() {
    static const FieldOps ops{NumberTypeOf<T>()};
    return &ops;
}

template <class E>
std::span<const EnumEntry> EnumNamesFor() {
    if constexpr (HasEnumNames<E>) {
        return EnumNamesOf(E{});
    } else {
        return {};
    }
}

template <class E>
const FieldOps* EnumOps() {
    static const FieldOps ops = [] {
        FieldOps o;
        o.numberType = NumberTypeOf<std::underlying_type_t<E>>();
        o.enumNames = &EnumNamesFor<E>;
        return o;
    }();
    return &ops;
}

template <class T>
const FieldOps* RefOps() {
    static const FieldOps ops = [] {
        FieldOps o;
        o.getObject = [](const void* p) -> Object* { return static_cast<const Ref<T>*>(p)->Get(); };
        o.setObject = [](void* p, Object* object) {
            auto& ref = *static_cast<Ref<T>*>(p);
            if (!object) {
                ref = nullptr;
                return true;
            }
            T* typed = dynamic_cast<T*>(object);
            if (!typed) return false;
            ref = typed;
            return true;
        };
        o.valueType = &typeid(T);
        return o;
    }();
    return &ops;
}

template <class V>
const FieldOps* ListOps() {
    using E = typename V::value_type;
    static_assert(!std::is_same_v<E, bool>, "a list of bool cannot hand out element references");
    static const FieldOps ops = [] {
        FieldOps o;
        o.size = [](const void* p) { return static_cast<const V*>(p)->size(); };
        o.resize = [](void* p, std::size_t n) { static_cast<V*>(p)->resize(n); };
        o.element = [](void* p, std::size_t i) { return MakeFieldRef((*static_cast<V*>(p))[i]); };
        o.valueType = &typeid(E);
        return o;
    }();
    return &ops;
}

template <class T>
const FieldOps* RecordOps() {
    static const FieldOps ops = [] {
        FieldOps o;
        o.visit = [](void* p, FieldVisitor& v) { static_cast<T*>(p)->Fields(v); };
        o.valueType = &typeid(T);
        return o;
    }();
    return &ops;
}

template <class T>
const FieldOps* CustomOps() {
    static const FieldOps ops = [] {
        FieldOps o;
        o.valueType = &typeid(T);
        o.assign = [](void* d, const void* s) { *static_cast<T*>(d) = *static_cast<const T*>(s); };
        o.clone = [](const void* s) -> void* { return new T(*static_cast<const T*>(s)); };
        o.destroy = [](void* p) { delete static_cast<T*>(p); };
        return o;
    }();
    return &ops;
}

inline const FieldOps* PlainOps() {
    static const FieldOps ops{};
    return &ops;
}

}  // namespace detail

template <class T>
FieldRef MakeFieldRef(T& value) {
    static_assert(!std::is_const_v<T>, "fields are visited through writable references");
    void* p = static_cast<void*>(&value);
    if constexpr (std::is_same_v<T, bool>) {
        return {FieldKind::Bool, p, detail::PlainOps()};
    } else if constexpr (std::is_enum_v<T>) {
        return {FieldKind::Enum, p, detail::EnumOps<T>()};
    } else if constexpr (std::is_arithmetic_v<T>) {
        return {FieldKind::Number, p, detail::NumberOps<T>()};
    } else if constexpr (std::is_same_v<T, std::string>) {
        return {FieldKind::Text, p, detail::PlainOps()};
    } else if constexpr (std::is_same_v<T, Vector2>) {
        return {FieldKind::Vector2, p, detail::PlainOps()};
    } else if constexpr (std::is_same_v<T, Vector3>) {
        return {FieldKind::Vector3, p, detail::PlainOps()};
    } else if constexpr (std::is_same_v<T, Vector4>) {
        return {FieldKind::Vector4, p, detail::PlainOps()};
    } else if constexpr (std::is_same_v<T, Quaternion>) {
        return {FieldKind::Quaternion, p, detail::PlainOps()};
    } else if constexpr (std::is_same_v<T, Color>) {
        return {FieldKind::Color, p, detail::PlainOps()};
    } else if constexpr (detail::IsRef<T>::value) {
        return {FieldKind::ObjectRef, p, detail::RefOps<typename detail::IsRef<T>::Target>()};
    } else if constexpr (detail::IsVector<T>::value) {
        return {FieldKind::List, p, detail::ListOps<T>()};
    } else if constexpr (HasFields<T>) {
        return {FieldKind::Record, p, detail::RecordOps<T>()};
    } else {
        static_assert(std::is_copy_assignable_v<T> && std::is_copy_constructible_v<T>,
                      "a field must be a listed kind or a copyable custom type");
        return {FieldKind::Custom, p, detail::CustomOps<T>()};
    }
}

}  // namespace engine
