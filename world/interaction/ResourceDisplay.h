#pragma once
// ResourceDisplay: the quantity display of a resource: an icon, an amount with two decimal
// places and no symbol, and a model stack of the resource's first world model.

#include "engine/core/Ref.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/Resource.h"
#include "framework/ui/BaseQuantityDisplay.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class ResourceDisplay
    : public Tavik::Core::BaseQuantityDisplay<Resource, ResourceReference, ResourceQuantity, EntityResourceInventory> {
public:
    engine::Ref<engine::UIImage> displayIcon;
    engine::Ref<engine::UIText> displayAmount;

    void Fields(engine::FieldVisitor& v) override;
    // The base refresh, then the resource's icon once a resource is set.
    void Refresh() override;
    void SetDisplayAmount(double value) override;
    void SetTextColor(engine::Color color) override;
    void SetupModelStack() override;
};
