/*
 * Reads and writes numbers and enums whose C++ type is known only at run time. A switch on the
 * stored NumberType turns the untyped address into a typed pointer, and each getter or setter
 * passes a generic lambda to run on it. Enum names build on the integer getter and setter, so they
 * work for any underlying integer width.
 */
#include "engine/types/Fields.h"

namespace engine {

namespace {

// The lambda is compiled for every number type and must return the same type for each. `p` must
// really point to a number of the given type.
template <class F>
decltype(auto) WithNumber(NumberType type, void* p, F&& f) {
    switch (type) {
        case NumberType::Int8: return f(static_cast<std::int8_t*>(p));
        case NumberType::Int16: return f(static_cast<std::int16_t*>(p));
        case NumberType::Int32: return f(static_cast<std::int32_t*>(p));
        case NumberType::Int64: return f(static_cast<std::int64_t*>(p));
        case NumberType::UInt8: return f(static_cast<std::uint8_t*>(p));
        case NumberType::UInt16: return f(static_cast<std::uint16_t*>(p));
        case NumberType::UInt32: return f(static_cast<std::uint32_t*>(p));
        case NumberType::UInt64: return f(static_cast<std::uint64_t*>(p));
        case NumberType::Float: return f(static_cast<float*>(p));
        case NumberType::Double: break;
    }
    return f(static_cast<double*>(p));
}

}  // namespace

double FieldRef::GetDouble() const {
    return WithNumber(numberType(), address_, [](auto* v) { return static_cast<double>(*v); });
}

std::int64_t FieldRef::GetInt() const {
    return WithNumber(numberType(), address_, [](auto* v) -> std::int64_t {
        using T = std::remove_pointer_t<decltype(v)>;
        // The fraction is cut off: 2.9 reads as 2, and NaN as 0.
        if constexpr (std::is_floating_point_v<T>) {
            return detail::SaturateFromDouble<std::int64_t>(static_cast<double>(*v));
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
            // Values above the int64 maximum are clamped to it, as a plain cast would turn them
            // negative.
            return *v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                       ? std::numeric_limits<std::int64_t>::max()
                       : static_cast<std::int64_t>(*v);
        } else {
            return static_cast<std::int64_t>(*v);
        }
    });
}

// In an integer field 2.7 is stored as 2, and -1.0 in an unsigned one as 0.
void FieldRef::SetDouble(double value) const {
    WithNumber(numberType(), address_, [value](auto* v) {
        *v = detail::SaturateFromDouble<std::remove_pointer_t<decltype(v)>>(value);
    });
}

// 40000 set in an Int16 field is stored as 32767.
void FieldRef::SetInt(std::int64_t value) const {
    WithNumber(numberType(), address_, [value](auto* v) {
        *v = detail::SaturateFromInt<std::remove_pointer_t<decltype(v)>>(value);
    });
}

// When several entries share a value, the first one listed gives the name.
std::string_view FieldRef::EnumName() const {
    std::int64_t v = GetInt();
    for (const EnumEntry& e : enumNames())
        if (e.value == v) return e.name;
    return {};
}

// The match is exact, including letter case.
bool FieldRef::SetEnumByName(std::string_view name) const {
    for (const EnumEntry& e : enumNames()) {
        if (name == e.name) {
            SetInt(e.value);
            return true;
        }
    }
    return false;
}

}  // namespace engine
