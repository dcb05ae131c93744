/*
 * Supplies the resource form of the inventory's transfer animation by passing the kind, amount,
 * end points and callbacks to FrameworkEffects.
 */
#include "framework/data/EntityResourceInventory.h"

#include <utility>

#include "engine/types/Types.h"
#include "framework/animation/FrameworkEffects.h"

ENGINE_REGISTER(EntityResourceInventory, Tavik::Core::EntityModule);

// The quantity is const and only read, so drawing a transfer moves no resources between
// inventories. Both callbacks are moved on and are empty here afterwards.
void EntityResourceInventory::MakeTransferAnimation(const ResourceQuantity& quantity, engine::Transform* fromPosition,
                                                    engine::Transform* toPosition, bool playHaptics,
                                                    Callback callback, Callback perItemCallback,
                                                    Timing perItemCallbackTiming, bool render) {
    FrameworkEffects::MakeResourceTransfer(quantity.reference(), quantity.amount(), fromPosition, toPosition,
                                           playHaptics, std::move(callback), std::move(perItemCallback),
                                           perItemCallbackTiming, render);
}
