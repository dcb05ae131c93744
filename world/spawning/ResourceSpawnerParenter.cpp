/*
 * Attaches each unit a spawner produces to a point and detaches it again when the chosen timing
 * says so. OnCreate subscribes to the spawner's onProduce, SetSpawnLocation parents the unit and
 * schedules its release, and Deparent carries that release out and raises deparentFinishedEvent.
 * The stacker's Stack takes the two arguments of that event and shifts the unit by the spawner's
 * current count.
 */
#include "world/spawning/ResourceSpawnerParenter.h"

#include <algorithm>

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"

ENGINE_REGISTER(Tavik::Core::ResourceSpawnerParenter, engine::Component);
ENGINE_REGISTER(Tavik::Core::ResourceSpawnerDeparentStacker, engine::Component);
// Registering the method by name is what lets a scene binding reach Stack.
ENGINE_METHOD(Tavik::Core::ResourceSpawnerDeparentStacker, Stack);

namespace Tavik::Core {

std::span<const engine::EnumEntry> EnumNamesOf(ResourceSpawnerParenter::DeparentTiming) {
    static constexpr engine::EnumEntry names[] = {
        {"DO_NOT_DEPARENT", 0}, {"DEPARENT_AT_FIXED_TIME", 1}, {"DEPARENT_AT_ANIMATION_FINISHED", 2}};
    return names;
}

void ResourceSpawnerParenter::Fields(engine::FieldVisitor& v) {
    v("point", point);
    v("makeNonCollectibleOnParent", makeNonCollectibleOnParent);
    v("deparentTiming", deparentTiming);
    v("makeCollectibleOnDeparent", makeCollectibleOnDeparent);
    v("deparentTime", deparentTime);
    v("deparentAnimation", deparentAnimation);
    v("deparentFinishedEvent", deparentFinishedEvent);
}

void ResourceSpawnerParenter::OnCreate() {
    spawner = sceneObject()->GetComponent<BaseResourceSpawner>();
    if (!spawner) {
        engine::Debug::LogError("ResourceSpawnerParenter needs a resource spawner on its object");
        return;
    }
    spawner->onProduce.Add(this, [this](Pickup* unit) { SetSpawnLocation(unit); });
}

void ResourceSpawnerParenter::SetSpawnLocation(Pickup* unit) {
    if (!unit) return;
    if (point) unit->transform()->SetParent(point.Get(), true);
    // Holds only the latest unit; each new one overwrites it.
    collectibleTransform = unit->transform();
    if (makeNonCollectibleOnParent) unit->SetCollectible(false);
    engine::Ref<ResourceSpawnerParenter> self(this);
    engine::Ref<Pickup> weakUnit(unit);
    auto release = [self, weakUnit] {
        if (self && weakUnit) self->Deparent(weakUnit.Get());
    };
    switch (deparentTiming) {
        case DeparentTiming::DEPARENT_AT_FIXED_TIME: CInvoker::InvokeDelayed(release, deparentTime); break;
        case DeparentTiming::DEPARENT_AT_ANIMATION_FINISHED:
            // One handler is added per unit, and nothing here takes it off, so a later finish can
            // call Deparent for units already let go; released_ makes those calls do nothing.
            if (deparentAnimation) deparentAnimation->onAnimationEventFinished.Add(this, release);
            break;
        case DeparentTiming::DO_NOT_DEPARENT: break;
    }
}

void ResourceSpawnerParenter::Deparent(Pickup* unit) {
    std::erase_if(released_, [](const engine::Ref<Pickup>& r) { return !r; });
    if (!unit || unit->isCollected) return;
    if (std::any_of(released_.begin(), released_.end(), [unit](const auto& r) { return r.Get() == unit; })) return;
    // Recorded before the event is raised, so a listener that calls Deparent again for this unit
    // returns at the check above.
    released_.emplace_back(unit);
    unit->transform()->SetParent(nullptr, true);
    // The unit is already detached here, so listeners can move it without its old parent carrying
    // it along, and this component makes it collectible only after they have run.
    deparentFinishedEvent.Invoke(spawner.Get(), unit);
    if (makeCollectibleOnDeparent) unit->SetCollectible(true);
}

void ResourceSpawnerDeparentStacker::Fields(engine::FieldVisitor& v) {
    v("stackDirection", stackDirection);
    v("makeCollectibleOnStack", makeCollectibleOnStack);
}

void ResourceSpawnerDeparentStacker::Stack(BaseResourceSpawner* spawner, Pickup* unit) {
    if (!spawner || !unit) return;
    engine::Transform* t = unit->transform();
    // The count includes the unit itself: with the direction (0, 1, 0), a lone unit stays where it
    // is and with 3 units it moves up by 2.
    t->SetPosition(t->position() + stackDirection * static_cast<float>(spawner->numItems() - 1));
    if (makeCollectibleOnStack) unit->SetCollectible(true);
}

}  // namespace Tavik::Core
