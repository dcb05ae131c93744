#pragma once
// EntityResourceInventory: the resources a character carries, saved under
// "inventory.resources". It starts empty; an entry appears the first time a resource is
// touched. Its total limit is the backpack capacity.

#include <string>

#include "framework/data/BaseScriptableTypeInventoryEntityModule.h"
#include "framework/data/Resource.h"

class EntityResourceInventory
    : public Tavik::Core::BaseScriptableTypeInventoryEntityModule<Resource, ResourceReference, ResourceQuantity> {
public:
    std::string saveKey() override { return "inventory.resources"; }

    void MakeTransferAnimation(const ResourceQuantity& quantity, engine::Transform* fromPosition,
                               engine::Transform* toPosition, bool playHaptics, Callback callback,
                               Callback perItemCallback, Timing perItemCallbackTiming, bool render) override;
};
