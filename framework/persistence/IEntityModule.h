#pragma once
// IEntityModule: a saveable part of an entity. Its JSON is stored in the owner's record
// under its saveKey; save keys differ within one entity. IJsonSerializable is a virtual base,
// so a module that is also a purchasable shares it with the purchasable's level record.

#include <string>

#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

class Entity;

class IEntityModule : public virtual IJsonSerializable {
public:
    // The entity it was registered with; null before registration.
    virtual Entity* owner() = 0;
    virtual std::string saveKey() = 0;
    virtual void Initialize(Entity* entity) = 0;
};

}  // namespace Tavik::Core
