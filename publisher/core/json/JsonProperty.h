#pragma once
// JsonProperty: a leaf value of a property tree as it was read from JSON or is meant for it.
// The text is kept as it stands; ObjectType tells what kind of JSON value it was, and
// EnquoteValue whether the writer puts it in double quotes.

#include <cstdint>
#include <string>
#include <string_view>

#include "publisher/core/json/SmartProperty.h"

namespace Mirelo {

enum class JsonObjectType : std::int32_t { String = 0, Object = 1, Number = 2, Boolean = 3, Array = 4, Null = 5 };

class JsonProperty : public SmartProperty<std::string> {
public:
    // Text alone is written raw: the caller vouches that it already is JSON (a number, true,
    // false, null).
    explicit JsonProperty(std::string text) : SmartProperty(std::move(text)) {}
    // With a type, only text of type String is quoted.
    JsonProperty(std::string text, JsonObjectType type)
        : SmartProperty(std::move(text)), objectType_(type), enquoteValue_(type == JsonObjectType::String) {}
    JsonProperty(std::string_view text, JsonObjectType type)
        : SmartProperty(std::in_place, text), objectType_(type), enquoteValue_(type == JsonObjectType::String) {}
    JsonProperty(const char* text, JsonObjectType type) : JsonProperty(std::string_view(text), type) {}

    JsonObjectType ObjectType() const { return objectType_; }
    bool EnquoteValue() const { return enquoteValue_; }

private:
    JsonObjectType objectType_ = JsonObjectType::String;
    bool enquoteValue_ = false;
};

}  // namespace Mirelo
