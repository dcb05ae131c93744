#pragma once
// BaseSpawnController<T>: a scene entity that produces items of kind T (a component) into a
// fixed number of slots over game time, refills them after the items are taken (harvested),
// and tells listeners about production and harvest. Subclasses make the items (Produce).
//
// Sections:
//   1. Settings, events and state
//   2. Derived values and slot queries
//   3. Production (each frame, DoProduce, ProduceAll) and harvest (OnItemDestroyed)
//
// Slots hold weak handles: an item destroyed without a harvest report reads as a free slot.
// The slot list only grows (GetMaxProduction pads it and never shrinks it), so a slot keeps
// its index for its item's whole life. All time comparisons are strict, on game time.
//
// In FROM_ANIMATION mode the "animation under way" state is cleared by the delayed call after
// the clip's end, and also by a fallback after the clip's length (at once without a clip or an
// animation) plus the time between animations, so a clip whose end never comes (a type the
// preset lacks, an animation destroyed mid-way) cannot stop production for good. Each start
// takes a new play serial, and only the calls of the current serial clear the state.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "framework/animation/GenericAnimation.h"
#include "framework/persistence/Entity.h"
#include "framework/runtime/CInvoker.h"
#include "framework/scene/SceneEvent.h"
#include "world/spawning/TimedSpawnerOptions.h"

namespace Tavik::Core {

template <class T>
class BaseSpawnController : public Entity {
public:
    // ---- 1. Settings, events and state ------------------------------------------------------

    std::int32_t maxProduction = 5;
    float timeToProductionAfterHarvest = 10.0f;
    bool requireFullHarvestToProduce = false;
    TimedSpawnerOptions::TimingType timing = TimedSpawnerOptions::TimingType::FIXED_TIME;
    float timeToMaxProduction = 5.0f;
    engine::Ref<GenericAnimation> productionAnimation;
    std::string productionAnimationType;
    float productionAnimationSpeed = 1.0f;
    float timeBetweenProductionAnimations = 1.0f;
    bool matchAnimationToProduction = false;
    engine::Ref<GenericAnimation> deltaProductionAnimation;
    std::string deltaProductionAnimationType;
    bool useEditorEvents = false;
    SceneEvent<> OnProductionBegin;
    SceneEvent<> OnHarvestComplete;
    bool debug = false;

    engine::Event<T*> onProduce;
    engine::Event<> onProductionComplete;
    engine::Event<> onHarvest;
    engine::Event<> onHarvestComplete;

    bool isProductionEnabled = false;
    float lastProduce = 0.0f;
    float lastHarvest = 0.0f;
    bool isProductionHarvestLocked = false;
    bool isPlayingProduceAnimation = false;
    std::vector<engine::Ref<T>> activeItemSlots;

    void Fields(engine::FieldVisitor& v) override {
        Entity::Fields(v);
        v("maxProduction", maxProduction);
        v("timeToProductionAfterHarvest", timeToProductionAfterHarvest);
        v("requireFullHarvestToProduce", requireFullHarvestToProduce);
        v("timing", timing);
        v("timeToMaxProduction", timeToMaxProduction);
        v("productionAnimation", productionAnimation);
        v("productionAnimationType", productionAnimationType);
        v("productionAnimationSpeed", productionAnimationSpeed);
        v("timeBetweenProductionAnimations", timeBetweenProductionAnimations);
        v("matchAnimationToProduction", matchAnimationToProduction);
        v("deltaProductionAnimation", deltaProductionAnimation);
        v("deltaProductionAnimationType", deltaProductionAnimationType);
        v("useEditorEvents", useEditorEvents);
        v("OnProductionBegin", OnProductionBegin);
        v("OnHarvestComplete", OnHarvestComplete);
        v("debug", debug);
    }

    // ---- 2. Derived values and slot queries -------------------------------------------------

    virtual int maxProductionAdd() const { return 0; }
    virtual float speedMultiplier() const { return 1.0f; }
    virtual int finalMaxProduction() const { return maxProduction + maxProductionAdd(); }
    virtual float finalTimeToProductionAfterHarvest() const { return Scaled(timeToProductionAfterHarvest); }
    virtual float finalTimeToMaxProduction() const { return Scaled(timeToMaxProduction); }
    virtual float finalProductionAnimationSpeed() const { return Scaled(productionAnimationSpeed); }
    virtual float finalTimeBetweenProductionAnimations() const { return Scaled(timeBetweenProductionAnimations); }

    const std::vector<engine::Ref<T>>& items() const { return activeItemSlots; }
    int numItems() const {
        return static_cast<int>(std::count_if(activeItemSlots.begin(), activeItemSlots.end(),
                                              [](const engine::Ref<T>& slot) { return static_cast<bool>(slot); }));
    }
    bool hasItems() const { return numItems() > 0; }
    bool isFullyProduced() { return numItems() == GetMaxProduction(); }
    float productionDt() {
        const int max = GetMaxProduction();
        if (max <= 0) return 1.0f;
        return std::clamp(static_cast<float>(numItems()) / static_cast<float>(max), 0.0f, 1.0f);
    }
    int firstFreeItemSlot() {
        GetMaxProduction();
        for (std::size_t i = 0; i < activeItemSlots.size(); ++i)
            if (!activeItemSlots[i]) return static_cast<int>(i);
        return -1;
    }
    int lastFreeItemSlot() {
        GetMaxProduction();
        for (std::size_t i = activeItemSlots.size(); i-- > 0;)
            if (!activeItemSlots[i]) return static_cast<int>(i);
        return -1;
    }
    int firstOccupiedItemSlot() const {
        for (std::size_t i = 0; i < activeItemSlots.size(); ++i)
            if (activeItemSlots[i]) return static_cast<int>(i);
        return -1;
    }

    // Pads the slot list with free slots up to the current maximum; never removes any.
    virtual int GetMaxProduction() {
        const int max = finalMaxProduction();
        if (max > 0 && activeItemSlots.size() < static_cast<std::size_t>(max))
            activeItemSlots.resize(static_cast<std::size_t>(max));
        return max;
    }
    virtual bool EditorDisableMaxProductionField() { return false; }
    virtual void SetItemSlot(int index, T* item) {
        GetMaxProduction();
        if (index < 0) return;
        if (static_cast<std::size_t>(index) >= activeItemSlots.size())
            activeItemSlots.resize(static_cast<std::size_t>(index) + 1);
        activeItemSlots[static_cast<std::size_t>(index)] = item;
    }
    virtual T* GetItemSlot(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= activeItemSlots.size()) return nullptr;
        return activeItemSlots[static_cast<std::size_t>(index)].Get();
    }

    // ---- 3. Production and harvest ----------------------------------------------------------

    void OnFrame() override {
        if (!isProductionEnabled || isProductionHarvestLocked) return;
        const float now = engine::Time::time();
        switch (timing) {
            case TimedSpawnerOptions::TimingType::FIXED_TIME:
                if (numItems() < GetMaxProduction() &&
                    now - lastProduce > finalTimeToMaxProduction() / static_cast<float>(GetMaxProduction()) &&
                    now - lastHarvest > finalTimeToProductionAfterHarvest()) {
                    lastProduce = now;
                    DoProduce();
                }
                break;
            case TimedSpawnerOptions::TimingType::FROM_ANIMATION:
                if (numItems() < GetMaxProduction() && !isPlayingProduceAnimation &&
                    now - lastHarvest > finalTimeToProductionAfterHarvest())
                    PlayProductionAnimation();
                break;
            case TimedSpawnerOptions::TimingType::INSTANT:
                if (numItems() < GetMaxProduction() && now - lastHarvest > finalTimeToProductionAfterHarvest())
                    ProduceAll();
                break;
        }
    }

    virtual void DoProduce() {
        if (numItems() == 0 && useEditorEvents) OnProductionBegin.Invoke();
        Produce();
        if (numItems() >= GetMaxProduction()) CompleteProduction();
    }

    virtual void ProduceAll() {
        if (numItems() == 0 && useEditorEvents) OnProductionBegin.Invoke();
        const int count = GetMaxProduction() - numItems();
        for (int i = 0; i < count; ++i) Produce();
        CompleteProduction();
    }

    // Makes one item into a slot; the base makes nothing and says so once per spawner.
    virtual T* Produce() {
        if (!produceErrorLogged_) {
            produceErrorLogged_ = true;
            engine::Debug::LogError(
                "Default Produce() was called! You need to override this function and make it spawn something");
        }
        return nullptr;
    }

    // Frees the item's slot. An item that holds no slot (also one reported a second time) is
    // answered with false and a warning, after only lastHarvest has moved.
    virtual bool OnItemDestroyed(T* item) {
        auto slot = std::find_if(activeItemSlots.begin(), activeItemSlots.end(),
                                 [item](const engine::Ref<T>& entry) { return item && entry.Get() == item; });
        if (debug) engine::Debug::Log(">> Harvest");
        lastHarvest = engine::Time::time();
        if (slot == activeItemSlots.end()) {
            engine::Debug::LogWarning(
                engine::Format("Spawner '{0}' was told of an item that holds none of its slots", name()));
            return false;
        }
        *slot = nullptr;
        onHarvest.Invoke();
        if (matchAnimationToProduction) SetDeltaAnimationTime();
        if (!hasItems()) {
            isProductionHarvestLocked = false;
            onHarvestComplete.Invoke();
            if (useEditorEvents) OnHarvestComplete.Invoke();
        }
        return true;
    }

    // The play serial of the last production animation (tests tell starts apart by it).
    std::uint64_t productionPlaySerial() const { return playSerial_; }

protected:
    void SetDeltaAnimationTime() {
        if (deltaProductionAnimation)
            deltaProductionAnimation->SetAnimationTime(deltaProductionAnimationType, productionDt());
    }

    std::string name() const { return sceneObject() ? sceneObject()->name : std::string(); }

private:
    float Scaled(float value) const { return std::max(0.0f, value * speedMultiplier()); }

    void CompleteProduction() {
        onProductionComplete.Invoke();
        if (requireFullHarvestToProduce) isProductionHarvestLocked = true;
    }

    void PlayProductionAnimation() {
        isPlayingProduceAnimation = true;
        const std::uint64_t serial = ++playSerial_;
        engine::Ref<BaseSpawnController<T>> self(this);
        auto clearAfter = [self, serial](float delay) {
            CInvoker::InvokeDelayed(
                [self, serial] {
                    if (self && self->playSerial_ == serial) self->isPlayingProduceAnimation = false;
                },
                delay);
        };
        const float speed = finalProductionAnimationSpeed();
        float clipLength = 0.0f;
        if (productionAnimation && productionAnimation->preset) {
            if (const auto* data = productionAnimation->preset->Find(productionAnimationType))
                clipLength = speed > 0.0f ? data->clipLength / speed : data->clipLength;
        }
        // The fallback first: a clip may end inside PlayAnimation.
        clearAfter(clipLength + finalTimeBetweenProductionAnimations());
        if (!productionAnimation) return;
        productionAnimation->PlayAnimation(
            productionAnimationType, speed, true,
            [self, clearAfter] {
                if (self) clearAfter(self->finalTimeBetweenProductionAnimations());
            },
            [self] {
                if (self) self->DoProduce();
            });
    }

    bool produceErrorLogged_ = false;
    std::uint64_t playSerial_ = 0;
};

}  // namespace Tavik::Core
