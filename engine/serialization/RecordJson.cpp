/*
 * Converts between described fields and JSON trees, in both directions by switching on the field's
 * kind. WriteFields and ReadFields pass a visitor to the caller's function; the visitor hands each
 * field it is given to WriteValue or ReadValue, which recurse through lists and nested records.
 * Reading is tolerant: a missing member or one of the wrong kind leaves its field as it was, with
 * at most a warning. Only unparsable text or a root that is not an object gives a failed result.
 * Object references are left to the caller's hooks.
 */
#include "engine/serialization/RecordJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "engine/log/Debug.h"

// Sections:
//   1. Numbers
//   2. Writing
//   3. Reading

namespace engine {

namespace {

// ---- 1. Numbers -------------------------------------------------------------------------

JsonNode DoubleNode(double value) {
    // JSON has no form for NaN or the infinities; null reads back as "wrong kind", which
    // leaves the default in place instead of inventing a number.
    if (!std::isfinite(value)) return JsonNode(nullptr);
    return JsonNode(value);
}

// Takes the detour through the shortest decimal form, so 0.1f is written as 0.1 and not as
// 0.10000000149011612.
JsonNode FloatNode(float value) { return DoubleNode(RecordJson::FloatToJsonNumber(value)); }

// A JSON number past the float range saturates at the largest float of its sign, as an integer
// past its type's range does; it never becomes an infinity, which JSON could not write back.
float SaturatedFloat(double value) {
    // The comparison is made in double, before narrowing, because converting a double beyond the
    // float range is undefined behaviour.
    constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
    // This also brings back the largest float itself: its shortest form, 3.4028235e+38, is
    // slightly above kMax when read as a double, and is clamped to the value that was written.
    if (value > kMax) return std::numeric_limits<float>::max();
    if (value < -kMax) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

JsonNode NumberNode(const FieldRef& field) {
    switch (field.numberType()) {
        case NumberType::Float: return FloatNode(field.As<float>());
        case NumberType::Double: return DoubleNode(field.As<double>());
        // Read as its own type, so values above the signed 64-bit maximum stay exact and positive.
        case NumberType::UInt64: return JsonNode(field.As<std::uint64_t>());
        // The narrower unsigned types also become unsigned nodes, the same node type the parser
        // gives to non-negative integers.
        case NumberType::UInt8:
        case NumberType::UInt16:
        case NumberType::UInt32: return JsonNode(static_cast<std::uint64_t>(field.GetInt()));
        default: return JsonNode(field.GetInt());
    }
}

// ---- 2. Writing -------------------------------------------------------------------------

class Writer final : public FieldVisitor {
public:
    Writer(JsonNode& out, const RecordJsonHooks* hooks) : out_(out), hooks_(hooks) {}

    // A discarded node is WriteValue's sign that there is nothing to write, and the member is then
    // left out altogether. The attributes are ignored here, so output uses the current name and
    // never the alias.
    void Field(std::string_view name, const FieldRef& field, const FieldAttributes&) override {
        JsonNode value = RecordJson::WriteValue(field, hooks_);
        // A new key goes to the end of the ordered tree, so members follow the order of the visit;
        // a name visited twice keeps its first place and takes the second value.
        if (!value.is_discarded()) out_[std::string(name)] = std::move(value);
    }

private:
    // Borrowed, like the hooks: the node must outlive the writer. The hooks may be null.
    JsonNode& out_;
    const RecordJsonHooks* hooks_;
};

// Members keep the order of the list. A part that is NaN or infinite is still present, as null,
// and on reading it draws a warning and leaves that one part unchanged.
JsonNode Vector(std::initializer_list<std::pair<const char*, float>> parts) {
    JsonNode node = JsonNode::object();
    for (const auto& [name, value] : parts) node[name] = FloatNode(value);
    return node;
}

// ---- 3. Reading -------------------------------------------------------------------------

std::string MemberPath(const std::string& parent, std::string_view name) {
    // A member of the root stands alone, as "stats"; below it the names are joined, as "stats.hp".
    if (parent.empty()) return std::string(name);
    std::string path = parent;
    path += '.';
    path += name;
    return path;
}

// Reports a value of the wrong kind. It changes nothing itself: callers return right after it,
// before they touch the field.
void WarnKind(const RecordJsonReadOptions& options, const std::string& path, const JsonNode& value,
              const char* expected) {
    std::string message = "RecordJson: ";
    if (!options.origin.empty()) {
        message += options.origin;
        message += ": ";
    }
    message += "member \"" + path + "\" is " + Json::KindName(value) + " where " + expected +
               " was expected; the field keeps its value";
    // The caller's report function replaces the log; a message never goes to both.
    if (options.report) return options.report(message);
    Debug::LogWarning(message);
}

// Like WarnKind, but the caller supplies the rest of the sentence, for problems other than a wrong
// kind.
void Warn(const RecordJsonReadOptions& options, const std::string& path, const std::string& what) {
    std::string message = "RecordJson: ";
    if (!options.origin.empty()) {
        message += options.origin;
        message += ": ";
    }
    message += "member \"" + path + "\" " + what;
    if (options.report) return options.report(message);
    Debug::LogWarning(message);
}

// Expects a value already known to be a number, and picks the setter by how the tree stores it, so
// that integers do not lose digits in a double. The unsigned test has to come first, because
// is_number_integer is true for unsigned nodes as well.
void ReadNumber(const FieldRef& field, const JsonNode& value) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (field.numberType() == NumberType::UInt64) {
            field.As<std::uint64_t>() = v;
        } else if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            // From 9223372036854775808 upwards the value does not fit the signed setter and a cast
            // would turn it negative. As a double it may be rounded but keeps its sign and size.
            field.SetDouble(static_cast<double>(v));
        } else {
            field.SetInt(static_cast<std::int64_t>(v));
        }
    } else if (value.is_number_integer()) {
        field.SetInt(value.get<std::int64_t>());
    } else if (field.numberType() == NumberType::Float) {
        // Floats are clamped here, so 1e39 becomes the largest float and not an infinity.
        field.As<float>() = SaturatedFloat(value.get<double>());
    } else {
        field.SetDouble(value.get<double>());
    }
}

// Reads one float member of a vector-like object; absent members keep their value.
void ReadComponent(float& target, const JsonNode& object, const char* member, const std::string& path,
                   const RecordJsonReadOptions& options) {
    auto it = object.find(member);
    if (it == object.end()) return;
    // Only this member is skipped; the others of the same object are still read. An explicit null
    // counts as present and is warned about.
    if (!it->is_number()) {
        WarnKind(options, MemberPath(path, member), *it, "a number");
        return;
    }
    // Integer nodes convert as well, so {"x": 3} gives 3.0f.
    target = SaturatedFloat(it->get<double>());
}

// Looks up each visited field in one JSON object. It holds references only, so the object, the
// path string and the options must outlive the visit. Members that no field asks for are ignored
// without a warning.
class Reader final : public FieldVisitor {
public:
    Reader(const JsonNode& object, const std::string& path, const RecordJsonReadOptions& options)
        : object_(object), path_(path), options_(options) {}

    void Field(std::string_view name, const FieldRef& field, const FieldAttributes& attributes) override {
        auto it = object_.find(std::string(name));
        // The alias is tried only when the name itself is absent, so with both present the name
        // wins.
        if (it == object_.end() && !attributes.alias.empty()) it = object_.find(std::string(attributes.alias));
        // An absent member is normal and silent: the field keeps the value it had before the read.
        if (it == object_.end()) return;
        // The path uses the field's name even when the value was found under the alias.
        RecordJson::ReadValue(field, *it, MemberPath(path_, name), options_);
    }

private:
    const JsonNode& object_;
    const std::string& path_;
    const RecordJsonReadOptions& options_;
};

}  // namespace

// Finds the double that prints as short as the float does. The float is written as the shortest
// decimal that identifies it, and that text is read again as a double: 0.1f becomes "0.1" and then
// 0.1, while a plain widening would carry the float's rounding error into the text.
double RecordJson::FloatToJsonNumber(float value) {
    // NaN and the infinities pass through unchanged; DoubleNode later turns them into null.
    if (!std::isfinite(value)) return static_cast<double>(value);
    // The shortest form of a float takes far fewer than 32 characters, even with sign and
    // exponent.
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, value);
    // Set beforehand, so that a failure in either conversion still returns the plain widening.
    double wide = static_cast<double>(value);
    if (written.ec != std::errc()) return wide;
    std::from_chars(text, written.ptr, wide);
    return wide;
}

// Returns the node for one field, or a discarded node when there is nothing to write. Callers must
// test for that: Writer drops the member, and a list stores null in its place.
JsonNode RecordJson::WriteValue(const FieldRef& field, const RecordJsonHooks* hooks) {
    switch (field.kind()) {
        case FieldKind::Bool: return JsonNode(field.As<bool>());
        case FieldKind::Number: return NumberNode(field);
        case FieldKind::Text: return JsonNode(field.As<std::string>());
        case FieldKind::Enum: {
            std::string_view name = field.EnumName();
            // A value without a name is written as its number, so it is not lost; ReadValue
            // accepts both forms.
            if (!name.empty()) return JsonNode(std::string(name));
            return NumberNode(field);
        }
        case FieldKind::Vector2: {
            const auto& v = field.As<Vector2>();
            return Vector({{"x", v.x}, {"y", v.y}});
        }
        case FieldKind::Vector3: {
            const auto& v = field.As<Vector3>();
            return Vector({{"x", v.x}, {"y", v.y}, {"z", v.z}});
        }
        case FieldKind::Vector4: {
            const auto& v = field.As<Vector4>();
            return Vector({{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}});
        }
        case FieldKind::Quaternion: {
            const auto& q = field.As<Quaternion>();
            return Vector({{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}});
        }
        case FieldKind::Color: {
            const auto& c = field.As<Color>();
            return Vector({{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
        }
        case FieldKind::ObjectRef:
            // The hook decides how a reference looks in JSON. With no hook, references are left
            // out.
            if (hooks && hooks->writeReference) return hooks->writeReference(field);
            return JsonNode(JsonNode::value_t::discarded);
        case FieldKind::List: {
            JsonNode array = JsonNode::array();
            const std::size_t n = field.size();
            for (std::size_t i = 0; i < n; ++i) {
                JsonNode element = WriteValue(field.Element(i), hooks);
                // A left-out element still holds its place, so indices survive a round trip.
                array.push_back(element.is_discarded() ? JsonNode(nullptr) : std::move(element));
            }
            return array;
        }
        case FieldKind::Record: {
            JsonNode object = JsonNode::object();
            // A nested record gets a writer of its own, so its members land in its own object; the
            // hooks travel down with it.
            Writer writer(object, hooks);
            field.VisitFields(writer);
            return object;
        }
        // Custom fields are not written here, and ReadValue passes over them in the same way.
        case FieldKind::Custom: break;
    }
    return JsonNode(JsonNode::value_t::discarded);
}

// Stores the value in the field if its kind fits, and otherwise warns and leaves the field alone.
// `path` serves messages and the reference hook; it plays no part in finding the value.
void RecordJson::ReadValue(const FieldRef& field, const JsonNode& value, const std::string& path,
                           const RecordJsonReadOptions& options) {
    switch (field.kind()) {
        case FieldKind::Bool:
            if (!value.is_boolean()) return WarnKind(options, path, value, "a boolean");
            field.As<bool>() = value.get<bool>();
            return;
        case FieldKind::Number:
            if (!value.is_number()) return WarnKind(options, path, value, "a number");
            ReadNumber(field, value);
            return;
        case FieldKind::Text:
            if (!value.is_string()) return WarnKind(options, path, value, "a string");
            field.As<std::string>() = value.get<std::string>();
            return;
        case FieldKind::Enum:
            if (value.is_string()) {
                // The field is set only when the name is known; an unknown one leaves it unchanged
                // and is quoted in the warning.
                if (!field.SetEnumByName(value.get<std::string>()))
                    Warn(options, path, "names no value (\"" + value.get<std::string>() + "\"); the field keeps its value");
            } else if (value.is_number()) {
                ReadNumber(field, value);
            } else {
                WarnKind(options, path, value, "a name or a number");
            }
            return;
        case FieldKind::Vector2:
        case FieldKind::Vector3:
        case FieldKind::Vector4:
        case FieldKind::Quaternion:
        case FieldKind::Color: {
            if (!value.is_object()) return WarnKind(options, path, value, "an object");
            // Colours are handled apart because their members are r, g, b and a, while the other
            // four kinds share x, y, z and w.
            if (field.kind() == FieldKind::Color) {
                auto& c = field.As<Color>();
                ReadComponent(c.r, value, "r", path, options);
                ReadComponent(c.g, value, "g", path, options);
                ReadComponent(c.b, value, "b", path, options);
                ReadComponent(c.a, value, "a", path, options);
                return;
            }
            static const char* const names[] = {"x", "y", "z", "w"};
            // Gathers the addresses in the same order as `names`, so one loop serves two, three or
            // four parts. `count` must match the number of addresses filled in, as the rest stay
            // null.
            float* targets[4] = {};
            int count = 4;
            if (field.kind() == FieldKind::Vector2) {
                auto& v = field.As<Vector2>();
                targets[0] = &v.x, targets[1] = &v.y, count = 2;
            } else if (field.kind() == FieldKind::Vector3) {
                auto& v = field.As<Vector3>();
                targets[0] = &v.x, targets[1] = &v.y, targets[2] = &v.z, count = 3;
            } else if (field.kind() == FieldKind::Vector4) {
                auto& v = field.As<Vector4>();
                targets[0] = &v.x, targets[1] = &v.y, targets[2] = &v.z, targets[3] = &v.w;
            } else {
                auto& q = field.As<Quaternion>();
                targets[0] = &q.x, targets[1] = &q.y, targets[2] = &q.z, targets[3] = &q.w;
            }
            for (int i = 0; i < count; ++i) ReadComponent(*targets[i], value, names[i], path, options);
            return;
        }
        case FieldKind::ObjectRef:
            // The hook gets the raw value, whatever its kind, and has to check it itself. Without
            // a hook the field is untouched.
            if (options.hooks && options.hooks->readReference) options.hooks->readReference(field, value, path);
            return;
        case FieldKind::List: {
            // The kind is checked before the resize, so a value that is not an array leaves the
            // existing elements in place.
            if (!value.is_array()) return WarnKind(options, path, value, "an array");
            std::size_t n = value.size();
            // Cut down before Resize, so the input cannot make the list longer than the limit.
            // With a limit of 100, an array of 250 gives 100 elements and one warning.
            if (n > options.maxListLength) {
                Warn(options, path,
                     "has " + std::to_string(n) + " elements; only the first " + std::to_string(options.maxListLength) +
                         " are read");
                n = options.maxListLength;
            }
            // The list takes the array's length, so an empty array empties it. An element whose
            // value is then refused keeps what it held after the resize.
            field.Resize(n);
            for (std::size_t i = 0; i < n; ++i)
                ReadValue(field.Element(i), value[i], path + "[" + std::to_string(i) + "]", options);
            return;
        }
        case FieldKind::Record: {
            if (!value.is_object()) return WarnKind(options, path, value, "an object");
            // The reader refers to this call's `path`, which stays alive until the visit below is
            // done.
            Reader reader(value, path, options);
            field.VisitFields(reader);
            return;
        }
        case FieldKind::Custom: return;
    }
}

// The root counterpart of the Record case, for a caller that has a visiting function and no
// FieldRef. `hooks` may be null.
JsonNode RecordJson::WriteFields(const VisitFields& visit, const RecordJsonHooks* hooks) {
    JsonNode object = JsonNode::object();
    Writer writer(object, hooks);
    visit(writer);
    return object;
}

// Fails only when the root is not an object, and then before any field is visited. Success does
// not mean that every member fitted: mismatches further down are warnings and do not alter the
// result.
Result<void> RecordJson::ReadFields(const JsonNode& node, const VisitFields& visit,
                                    const RecordJsonReadOptions& options) {
    if (!node.is_object()) {
        std::string message = "a record is read from a JSON object, not from ";
        message += Json::KindName(node);
        if (!options.origin.empty()) message = std::string(options.origin) + ": " + message;
        return Result<void>::Fail(message);
    }
    // A named string, because Reader keeps a reference to it; a temporary would be gone before the
    // visit. Being empty, it makes top-level paths start with the bare member name.
    const std::string root;
    Reader reader(node, root, options);
    visit(reader);
    return Result<void>::Ok();
}

// Parses under `limits` and then reads the fields. The whole text is parsed first, so malformed or
// oversized input fails without changing any field.
Result<void> RecordJson::ReadText(std::string_view text, const VisitFields& visit,
                                  const RecordJsonReadOptions& options, const JsonLimits& limits) {
    Result<JsonNode> parsed = Json::Parse(text, limits);
    if (!parsed) {
        std::string message = parsed.error();
        // The origin is put in front so that the message tells which source the text came from.
        if (!options.origin.empty()) message = std::string(options.origin) + ": " + message;
        return Result<void>::Fail(message);
    }
    return ReadFields(parsed.value(), visit, options);
}

}  // namespace engine
