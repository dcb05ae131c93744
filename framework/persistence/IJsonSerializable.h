#pragma once
// IJsonSerializable: the JSON save contract of data objects (entity modules, data types,
// type databases, quantities).

#include "engine/serialization/Json.h"

namespace Tavik::Core {

class IJsonSerializable {
public:
    virtual ~IJsonSerializable() = default;
    virtual engine::JsonNode SerializeJSON() = 0;
    // `node` may come from a damaged save: implementations take only members of the kind
    // they expect and leave the rest of their state as it is.
    virtual void DeserializeJSON(const engine::JsonNode& node) = 0;
};

}  // namespace Tavik::Core
