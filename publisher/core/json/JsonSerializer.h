#pragma once
// The serializer and deserializer between typed C++ values and the publisher's JSON.
//
// Sections:
//   1. Field lists and options (how a record type describes itself)
//   2. Enumerations by name, custom serialization, type traits
//   3. Writing values (JsonSerializer)
//   4. Reading values from a tree (JsonDeserializer)
//
// A record type lists its serialized fields once, in declaration order, in a member template:
//
//     template <class V> void Fields(V& v) {
//         v("name", name);
//         v("adUnits", adUnits, Alias("ad_units"));
//         Base::Fields(v);   // inherited fields come after the type's own
//     }
//
// Fields left out of the list are never serialized. An alias is the member name written and is
// accepted when reading, as is the field's own name.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/types/Fields.h"
#include "publisher/core/json/JsonText.h"
#include "publisher/core/json/JsonValueText.h"
#include "publisher/core/json/PropertyTree.h"
#include "publisher/core/logging/Log.h"

namespace Mirelo {

// ---- 1. Field lists and options ----------------------------------------------------------------

// The options of one field are the engine's field attributes, so that one field list serves
// the engine's tools and this serializer alike: `alias` is the member name written (the field
// name is accepted too when reading), and these flags select the JSON-only behaviours.
using JsonField = engine::FieldAttributes;
inline constexpr std::uint32_t kJsonAsString = 1u << 0;            // written as quoted text
inline constexpr std::uint32_t kJsonEncodeInstanceType = 1u << 1;  // the type name is written with it

inline JsonField Alias(std::string_view alias) { return JsonField{alias, 0}; }
inline JsonField AsString() { return JsonField{{}, kJsonAsString}; }
inline JsonField EncodeInstanceType() { return JsonField{{}, kJsonEncodeInstanceType}; }

namespace json_detail {
struct FieldProbe {
    template <class F>
    void operator()(std::string_view, F&, const JsonField& = {}) {}
};

struct NameCollector {
    std::vector<std::string>& list;
    template <class F>
    void operator()(std::string_view name, F&, const JsonField& = {}) {
        list.emplace_back(name);
    }
};
}  // namespace json_detail

template <class T>
concept JsonRecord = std::is_class_v<T> && requires(T& t, json_detail::FieldProbe& probe) { t.Fields(probe); };

// ---- 2. Enumerations, custom serialization, traits ---------------------------------------------

// Names of an enumeration's members, for writing by name and reading names. Specialize with
//     static constexpr std::pair<E, std::string_view> names[] = {{E::A, "A"}, ...};
// and, to write the type by name everywhere, `static constexpr bool serializeAsString = true;`.
template <class E>
struct JsonEnumNames {
    static constexpr std::span<const std::pair<E, std::string_view>> names{};
    static constexpr bool serializeAsString = false;
};

template <class E>
std::span<const std::pair<E, std::string_view>> EnumNameList() {
    return std::span<const std::pair<E, std::string_view>>(JsonEnumNames<E>::names);
}

template <class E>
std::string_view EnumName(E value) {
    for (const auto& [member, name] : EnumNameList<E>())
        if (member == value) return name;
    return {};
}

// An object that converts itself.
class ICustomJsonSerialization {
public:
    virtual ~ICustomJsonSerialization() = default;
    virtual PropertyTreePtr Serialize() const = 0;
    virtual void Deserialize(const PropertyTree& tree) = 0;
};

namespace json_detail {

template <class T>
struct IsOptional : std::false_type {};
template <class U>
struct IsOptional<std::optional<U>> : std::true_type {};
template <class T>
struct IsSmartPtr : std::false_type {};
template <class U>
struct IsSmartPtr<std::shared_ptr<U>> : std::true_type {};
template <class U>
struct IsSmartPtr<std::unique_ptr<U>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class U, class A>
struct IsVector<std::vector<U, A>> : std::true_type {};
template <class T>
struct IsStdArray : std::false_type {};
template <class U, std::size_t N>
struct IsStdArray<std::array<U, N>> : std::true_type {};
template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};
template <class K, class V, class H, class E, class A>
struct IsMap<std::unordered_map<K, V, H, E, A>> : std::true_type {};

template <class T>
constexpr bool IsCharacter = std::is_same_v<T, char> || std::is_same_v<T, char16_t>;
template <class T>
constexpr bool IsText = std::is_same_v<T, std::string>;
template <class K>
constexpr bool IsDictionaryKey = std::is_arithmetic_v<K> || std::is_enum_v<K> || IsText<K>;

// A readable name of a type for log lines.
template <class T>
std::string TypeName() {
    std::string_view f = __PRETTY_FUNCTION__;
    const std::size_t start = f.find("T = ");
    if (start == std::string_view::npos) return std::string(f);
    f.remove_prefix(start + 4);
    const std::size_t end = f.find_first_of(";]");
    return std::string(f.substr(0, end));
}

template <class T>
concept HasTypeName = requires { std::string_view(T::JsonTypeName); };
template <class T>
concept EncodesTypeByDefault = requires { requires T::EncodeInstanceTypeToJson; };
template <class T>
concept HasDeserializationCallback = requires(T& t) { t.OnDeserialization(); };

}  // namespace json_detail

// ---- 3. Writing --------------------------------------------------------------------------------

class JsonSerializer {
public:
    template <class T>
    static std::string Serialize(const T& value) {
        // The output is reserved at the size the last text of this type had on this thread,
        // so that writing the same kind of record again grows the text only rarely.
        thread_local std::size_t lastSize = 0;
        std::string out;
        out.reserve(lastSize + lastSize / 8);
        Write(out, value, nullptr, 0);
        lastSize = out.size();
        return out;
    }

    template <class T>
    static void Write(std::string& out, const T& value, const JsonField* field, int depth) {
        using namespace json_detail;
        if (depth > PropertyTree::kMaxDepth) {
            Log::Error("The value nests deeper than the JSON writer allows; it is written as null.");
            out += "null";
            return;
        }
        const bool asString = field && (field->flags & kJsonAsString) != 0;
        if constexpr (IsOptional<T>::value) {
            if (!value) {
                out += "null";
            } else {
                Write(out, *value, field, depth);
            }
        } else if constexpr (IsSmartPtr<T>::value) {
            if (!value) {
                out += "null";
            } else {
                Write(out, *value, field, depth);
            }
        } else if constexpr (IsText<T> || std::is_same_v<T, std::string_view> || std::is_same_v<T, const char*>) {
            out += '"';
            JsonTextWriter::AppendEscaped(std::string_view(value), out);
            out += '"';
        } else if constexpr (std::is_same_v<T, bool>) {
            Quoted(out, value ? "true" : "false", asString);
        } else if constexpr (IsCharacter<T>) {
            Quoted(out, JsonValueText::NumberText(static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<T>>(value))),
                   asString);
        } else if constexpr (std::is_floating_point_v<T>) {
            // NaN and the infinities have no JSON number form: they are written as text,
            // which reads back to the same value.
            Quoted(out, JsonValueText::NumberText(value), asString || !std::isfinite(value));
        } else if constexpr (std::is_integral_v<T>) {
            Quoted(out, JsonValueText::NumberText(value), asString);
        } else if constexpr (std::is_enum_v<T>) {
            const std::string_view name = EnumName(value);
            if ((asString || JsonEnumNames<T>::serializeAsString) && !name.empty()) {
                out += '"';
                JsonTextWriter::AppendEscaped(name, out);
                out += '"';
            } else {
                Quoted(out, JsonValueText::NumberText(static_cast<std::int32_t>(value)),
                       asString || JsonEnumNames<T>::serializeAsString);
            }
        } else if constexpr (std::is_same_v<T, PropertyTree>) {
            JsonTextWriter::Write(value, out);
        } else if constexpr (std::is_base_of_v<ICustomJsonSerialization, T>) {
            PropertyTreePtr tree = value.Serialize();
            if (tree) {
                JsonTextWriter::Write(*tree, out);
            } else {
                out += "null";
            }
        } else if constexpr (IsMap<T>::value) {
            WriteDictionary(out, value, depth);
        } else if constexpr (IsVector<T>::value || IsStdArray<T>::value) {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                Write(out, element, nullptr, depth + 1);
            }
            out += ']';
        } else if constexpr (JsonRecord<T>) {
            WriteRecord(out, value, field, depth);
        } else {
            static_assert(JsonRecord<T>, "This type has no JSON form: give it a Fields list.");
        }
    }

private:
    static void Quoted(std::string& out, std::string_view text, bool quoted) {
        if (quoted) out += '"';
        out += text;
        if (quoted) out += '"';
    }

    template <class K>
    static void WriteKeyText(std::string& out, const K& key) {
        out += '"';
        if constexpr (json_detail::IsText<K>) {
            JsonTextWriter::AppendEscaped(key, out);
        } else if constexpr (std::is_enum_v<K>) {
            const std::string_view name = EnumName(key);
            if (!name.empty()) {
                JsonTextWriter::AppendEscaped(name, out);
            } else {
                out += JsonValueText::NumberText(static_cast<std::int32_t>(key));
            }
        } else if constexpr (std::is_same_v<K, bool>) {
            out += key ? "true" : "false";
        } else if constexpr (json_detail::IsCharacter<K>) {
            out += JsonValueText::NumberText(static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<K>>(key)));
        } else {
            out += JsonValueText::NumberText(key);
        }
        out += "\":";
    }

    template <class M>
    static void WriteDictionary(std::string& out, const M& map, int depth) {
        using K = typename M::key_type;
        if constexpr (!json_detail::IsDictionaryKey<K>) {
            Log::ErrorFormat("Type {0} can't be used as a key in serialized dictionary!", json_detail::TypeName<K>());
            out += "null";
        } else {
            out += '{';
            bool first = true;
            for (const auto& [key, element] : map) {
                if constexpr (json_detail::IsText<K>) {
                    if (!JsonTextWriter::CheckKey(key)) continue;
                }
                if (!first) out += ',';
                first = false;
                WriteKeyText(out, key);
                Write(out, element, nullptr, depth + 1);
            }
            out += '}';
        }
    }

    struct FieldWriter {
        std::string& out;
        int depth;
        bool first = true;

        template <class F>
        void operator()(std::string_view name, F& value, JsonField field = {}) {
            if (!first) out += ',';
            first = false;
            const std::string_view key = field.alias.empty() ? name : field.alias;
            out += '"';
            out += key;
            out += "\":";
            Write(out, value, &field, depth + 1);
        }
    };

    template <class T>
    static void WriteRecord(std::string& out, const T& value, const JsonField* field, int depth) {
        out += '{';
        FieldWriter writer{out, depth};
        if constexpr (json_detail::HasTypeName<T>) {
            if (json_detail::EncodesTypeByDefault<T> || (field && (field->flags & kJsonEncodeInstanceType) != 0)) {
                out += "\"core_InstanceType\":\"";
                JsonTextWriter::AppendEscaped(T::JsonTypeName, out);
                out += '"';
                writer.first = false;
            }
        }
        // The field list takes its fields by reference to serve reading as well; writing only
        // reads through it.
        const_cast<T&>(value).Fields(writer);
        out += '}';
    }
};

// ---- 4. Reading --------------------------------------------------------------------------------

class JsonDeserializer {
public:
    // Fills a value from a tree: records by field, lists by element, dictionaries by key.
    template <class T>
    static void ReadTree(T& target, const PropertyTreePtr& tree, int depth) {
        using namespace json_detail;
        if (!tree) return;
        if (depth > PropertyTree::kMaxDepth) {
            Log::Error("The property tree nests deeper than the JSON reader allows; the deeper levels are skipped.");
            return;
        }
        if constexpr (IsOptional<T>::value) {
            target.emplace();
            ReadTree(*target, tree, depth);
        } else if constexpr (std::is_same_v<T, PropertyTreePtr>) {
            target = tree;
        } else if constexpr (IsSmartPtr<T>::value) {
            using U = typename T::element_type;
            if constexpr (std::is_abstract_v<U>) {
                target.reset();
            } else {
                target.reset(new U());
                ReadTree(*target, tree, depth);
            }
        } else if constexpr (std::is_base_of_v<ICustomJsonSerialization, T>) {
            target.Deserialize(*tree);
        } else if constexpr (IsVector<T>::value) {
            using U = typename T::value_type;
            target.clear();
            target.reserve(tree->Properties().size() + tree->PropertyTrees().size());
            for (const auto& [key, property] : tree->Properties()) {
                U element{};
                ReadElementText(element, *property, key);
                target.push_back(std::move(element));
            }
            for (const auto& [key, child] : tree->PropertyTrees()) {
                U element{};
                ReadTree(element, child, depth + 1);
                target.push_back(std::move(element));
            }
        } else if constexpr (IsStdArray<T>::value) {
            std::size_t i = 0;
            for (const auto& [key, property] : tree->Properties()) {
                if (i >= target.size()) break;
                ReadElementText(target[i++], *property, key);
            }
            for (const auto& [key, child] : tree->PropertyTrees()) {
                if (i >= target.size()) break;
                ReadTree(target[i++], child, depth + 1);
            }
        } else if constexpr (IsMap<T>::value) {
            using K = typename T::key_type;
            using V = typename T::mapped_type;
            target.clear();
            for (const auto& [key, property] : tree->Properties()) {
                K typedKey{};
                if (!ConvertText(typedKey, key)) continue;
                V element{};
                ReadElementText(element, *property, key);
                target.insert_or_assign(std::move(typedKey), std::move(element));
            }
            for (const auto& [key, child] : tree->PropertyTrees()) {
                K typedKey{};
                if (!ConvertText(typedKey, key)) continue;
                V element{};
                ReadTree(element, child, depth + 1);
                target.insert_or_assign(std::move(typedKey), std::move(element));
            }
        } else if constexpr (JsonRecord<T>) {
            FieldReader reader{*tree, depth, FieldNames<T>()};
            target.Fields(reader);
            if constexpr (HasDeserializationCallback<T>) target.OnDeserialization();
        }
        // Scalars have no tree form: a sub-tree where a scalar was expected leaves it as it is.
    }

    // Updates a value in place from a patch: `merged` is the tree after the patch was merged
    // into it, `patch` the patch's own tree at the same place. Records change only the fields
    // the patch names (a patch key that names no field is logged); a fixed-length array keeps
    // its length (a patch that addresses an index past it leaves the array as it was); lists,
    // dictionaries and every other kind are read again from the merged tree.
    template <class T>
    static void UpdateTree(T& target, const PropertyTreePtr& merged, const PropertyTree& patch, int depth) {
        using namespace json_detail;
        if (!merged) return;
        if (depth > PropertyTree::kMaxDepth) {
            Log::Error("The property tree nests deeper than the JSON reader allows; the deeper levels are skipped.");
            return;
        }
        if constexpr (IsStdArray<T>::value) {
            UpdateArray(target, *merged, patch, depth);
        } else if constexpr (JsonRecord<T> && !std::is_base_of_v<ICustomJsonSerialization, T>) {
            std::vector<std::string> used;
            FieldUpdater updater{*merged, patch, depth, FieldNames<T>(), used};
            target.Fields(updater);
            auto reportUnknown = [&](std::string_view key) {
                if (key == "core_InstanceType") return;
                if (std::find(used.begin(), used.end(), key) != used.end()) return;
                Log::WarningFormat("Could not find field `{0}` for object of type <{1}>", key, TypeName<T>());
            };
            for (const auto& [key, property] : patch.Properties()) reportUnknown(key);
            for (const auto& [key, child] : patch.PropertyTrees()) reportUnknown(key);
            if constexpr (HasDeserializationCallback<T>) target.OnDeserialization();
        } else {
            ReadTree(target, merged, depth);
        }
    }

    // Converts a text to the type: false when it does not convert.
    template <class T>
    static bool ConvertText(T& out, std::string_view text) {
        using namespace json_detail;
        if constexpr (IsText<T>) {
            out = std::string(text);
            return true;
        } else if constexpr (std::is_same_v<T, bool>) {
            return JsonValueText::ParseBoolean(text, out);
        } else if constexpr (IsCharacter<T>) {
            return JsonValueText::ParseCharacter(text, out);
        } else if constexpr (std::is_integral_v<T>) {
            return JsonValueText::ParseInteger(text, out);
        } else if constexpr (std::is_floating_point_v<T>) {
            return JsonValueText::ParseFloating(text, out);
        } else if constexpr (std::is_enum_v<T>) {
            std::int64_t number = 0;
            if (JsonValueText::ParseInteger(text, number)) {
                out = static_cast<T>(number);
                return true;
            }
            for (const auto& [member, name] : EnumNameList<T>()) {
                if (name == text) {
                    out = member;
                    return true;
                }
            }
            return false;
        } else if constexpr (IsOptional<T>::value) {
            typename T::value_type inner{};
            if (!ConvertText(inner, text)) return false;
            out = std::move(inner);
            return true;
        } else {
            return false;
        }
    }

private:
    template <class T>
    static void ResetToNone(T& target) {
        if constexpr (json_detail::IsOptional<T>::value || json_detail::IsSmartPtr<T>::value) {
            target.reset();
        } else {
            target = T{};
        }
    }

    // A list element or dictionary value given as a property.
    template <class T>
    static void ReadElementText(T& target, const SmartProperty<std::string>& property, std::string_view key) {
        if (property.Value() == "null") {
            ResetToNone(target);
            return;
        }
        if (!ConvertText(target, property.Value())) {
            Log::ErrorFormat("Can't parse and match type for field: {0} with value '{1}'", key, property.Value());
            ResetToNone(target);
        }
    }

    template <class T>
    static const std::vector<std::string>& FieldNames() {
        static const std::vector<std::string> names = [] {
            std::vector<std::string> list;
            json_detail::NameCollector collector{list};
            T probe{};
            probe.Fields(collector);
            return list;
        }();
        return names;
    }

    template <class A>
    static void UpdateArray(A& target, const PropertyTree& merged, const PropertyTree& patch, int depth) {
        auto indexOf = [&](std::string_view key, std::size_t& index) {
            return ConvertText(index, key) && index < target.size();
        };
        std::size_t index = 0;
        bool fits = true;
        for (const auto& [key, property] : patch.Properties()) fits = fits && indexOf(key, index);
        for (const auto& [key, child] : patch.PropertyTrees()) fits = fits && indexOf(key, index);
        if (!fits) {
            Log::Error("Dynamic expansion of arrays is not supported through reflection. Array will not be updated!");
            return;
        }
        for (const auto& [key, unused] : patch.Properties()) {
            (void)unused;
            indexOf(key, index);
            if (const PropertyPtr* value = merged.Properties().Find(key); value && *value) {
                ReadElementText(target[index], **value, key);
            }
        }
        for (const auto& [key, child] : patch.PropertyTrees()) {
            indexOf(key, index);
            if (const PropertyTreePtr* value = merged.PropertyTrees().Find(key); value && child) {
                UpdateTree(target[index], *value, *child, depth + 1);
            }
        }
    }

    // The field side of UpdateTree: a field changes only when the patch names it (by its name,
    // else by its alias); the keys it took are noted in `used`.
    struct FieldUpdater {
        const PropertyTree& merged;
        const PropertyTree& patch;
        int depth;
        const std::vector<std::string>& names;
        std::vector<std::string>& used;

        template <class F>
        void operator()(std::string_view name, F& value, JsonField field = {}) {
            const bool aliasUsable = !field.alias.empty() && field.alias != name &&
                                     std::find(names.begin(), names.end(), field.alias) == names.end();
            auto named = [&](std::string_view k) {
                return patch.Properties().IndexOf(k) >= 0 || patch.PropertyTrees().IndexOf(k) >= 0;
            };
            std::string_view key = name;
            if (!named(key)) {
                if (!aliasUsable || !named(field.alias)) return;
                key = field.alias;
            }
            used.emplace_back(key);
            if (const PropertyTreePtr* child = patch.PropertyTrees().Find(key); child && *child) {
                if (const PropertyTreePtr* now = merged.PropertyTrees().Find(key)) {
                    UpdateTree(value, *now, **child, depth + 1);
                }
                return;
            }
            const PropertyPtr* now = merged.Properties().Find(key);
            if (!now || !*now) return;  // the property could not replace a sub-tree
            if ((*now)->Value() == "null") {
                ResetToNone(value);
                return;
            }
            if (!ConvertText(value, (*now)->Value())) {
                Log::ErrorFormat("Can't parse and match type for field: {0} with value '{1}'", key, (*now)->Value());
                ResetToNone(value);
            }
        }
    };

    struct FieldReader {
        const PropertyTree& tree;
        int depth;
        const std::vector<std::string>& names;

        template <class F>
        void operator()(std::string_view name, F& value, JsonField field = {}) {
            // A key names the field that has it as its name, or else the field that has it as
            // its alias; the last matching entry in reading order (properties, then sub-trees)
            // decides, as if every entry were applied in turn.
            const bool aliasUsable = !field.alias.empty() && field.alias != name &&
                                     std::find(names.begin(), names.end(), field.alias) == names.end();
            auto indexOf = [&](const auto& entries) {
                std::ptrdiff_t at = entries.IndexOf(name);
                if (aliasUsable) at = std::max(at, entries.IndexOf(field.alias));
                return at;
            };
            const std::ptrdiff_t treeAt = indexOf(tree.PropertyTrees());
            if (treeAt >= 0) {
                F fresh{};
                ReadTree(fresh, tree.PropertyTrees()[static_cast<std::size_t>(treeAt)].second, depth + 1);
                value = std::move(fresh);
                return;
            }
            const std::ptrdiff_t propertyAt = indexOf(tree.Properties());
            if (propertyAt < 0) return;
            const auto& property = tree.Properties()[static_cast<std::size_t>(propertyAt)].second;
            if (!property) return;
            if (property->Value() == "null") {
                ResetToNone(value);
                return;
            }
            if (!ConvertText(value, property->Value())) {
                Log::ErrorFormat("Can't parse and match type for field: {0} with value '{1}'", name, property->Value());
                ResetToNone(value);
            }
        }
    };
};

}  // namespace Mirelo
