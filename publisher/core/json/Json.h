#pragma once
// Json: the front of the publisher's JSON library. Objects become text (or trees) through their
// field lists, text becomes trees through the reader, and trees become objects again.
//
// Reader failures are raised as InvalidJsonFormatException by the plain forms, as the callers
// that own a document expect; outside input goes through the Try forms, which give every
// failure as a value.

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "publisher/core/json/JsonSerializer.h"
#include "publisher/core/json/JsonText.h"
#include "publisher/core/json/PropertyTree.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

class Json {
public:
    template <class T>
    static std::string SerializeToString(const T& value, bool prettyPrint = false) {
        std::string compact = JsonSerializer::Serialize(value);
        // Not a conditional expression: its result would be a copy of the compact text.
        if (!prettyPrint) return compact;
        return JsonTextWriter::PrettyPrintJson(compact);
    }

    template <class T>
    static PropertyTreePtr SerializeToPropertyTree(const T& value) {
        return JsonParser::Parse(JsonSerializer::Serialize(value));
    }

    template <class T>
    static std::optional<T> DeserializeFromString(std::string_view input) {
        return DeserializeFromPropertyTree<T>(JsonParser::Parse(input));
    }

    template <class T>
    static engine::Result<T> TryDeserializeFromString(std::string_view input, const JsonParseLimits& limits = {}) {
        auto tree = JsonParser::TryParse(input, limits);
        if (!tree) return engine::Result<T>::Fail(tree.error());
        T value{};
        JsonDeserializer::ReadTree(value, *tree, 0);
        return value;
    }

    // None (and the error through the error policy) when there is no tree.
    template <class T>
    static std::optional<T> DeserializeFromPropertyTree(const PropertyTreePtr& tree) {
        if (!tree) {
            Exceptions::Throw(ArgumentNullException("propertyTree", "Property tree cannot be null"));
            return std::nullopt;
        }
        T value{};
        JsonDeserializer::ReadTree(value, tree, 0);
        return value;
    }

    static PropertyTreePtr GetPropertyTreeFromJson(std::string_view input) { return JsonParser::Parse(input); }
    static std::string GetJsonFromPropertyTree(const PropertyTree& tree, bool prettyPrint = false) {
        std::string compact = JsonTextWriter::Write(tree);
        if (!prettyPrint) return compact;
        return JsonTextWriter::PrettyPrintJson(compact);
    }

    // The text between double quotes, not escaped: only for text known to need no escaping.
    static std::string Enquote(std::string_view text) { return "\"" + std::string(text) + "\""; }
    static std::string Escape(std::string_view text) {
        std::string out;
        JsonTextWriter::AppendEscaped(text, out);
        return out;
    }
};

}  // namespace Mirelo
