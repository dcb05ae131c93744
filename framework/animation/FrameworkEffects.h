#pragma once
// FrameworkEffects: the framework's door to the scene's effects manager, which lives in the
// world layer above it. The manager registers itself here at its creation (IFrameworkEffects);
// framework code (inventories, currencies, the transfer animation) calls the static operations
// below and never includes the manager.
//
// The flying-item transfers need nothing of the manager, so they are carried out here in full
// and run also in a scene without one; the collect effect and floating texts need its effect
// templates and do nothing while no manager is registered.
//
// Main thread only.

#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "framework/animation/TransferAnimation.h"

namespace engine {
class Object;
class Transform;
}  // namespace engine

class CurrencyReference;
class ResourceReference;

// What the effects manager offers the framework.
class IFrameworkEffects {
public:
    virtual ~IFrameworkEffects() = default;
    virtual void PlayCollectEndEffect(engine::Vector3 position) = 0;
    virtual void PlayFloatingText(engine::Vector3 position, const std::string& text, engine::Color color) = 0;
};

class FrameworkEffects {
public:
    using Callback = std::function<void()>;
    using Timing = TransferAnimation::PerItemCallbackTiming;

    // Registers the scene's manager; `owner` is its engine object, so a destroyed manager is
    // never called. A later registration replaces an earlier one.
    static void Register(IFrameworkEffects* effects, engine::Object* owner);
    // Removes the registration when it is this one.
    static void Unregister(const IFrameworkEffects* effects);
    static IFrameworkEffects* current();

    static void MakeCollectEndEffect(engine::Vector3 position);
    static void MakeFloatingText(engine::Vector3 position, const std::string& text, engine::Color color);
    // The amount in the currency's format and text colour.
    static void MakeFloatingText(engine::Vector3 position, CurrencyReference currency, double amount);

    // Flies the currency's world model: fitted to 0.5 world units on its dominant side, then
    // scaled by worldModelScale, placed at worldModelPosition and turned by worldModelRotation.
    // A currency without a usable model flies nothing, but the flight's callbacks still run on
    // time (with nothing drawn), so displayed amounts are never left behind.
    static void MakeCurrencyTransfer(CurrencyReference currency, double amount, engine::Transform* fromPos,
                                     engine::Transform* toPos, bool playHaptics, Callback callback,
                                     Callback perItemCallback, Timing perItemCallbackTiming, bool render);
    // The same with the resource's backpack model, fitted to 0.35 world units.
    static void MakeResourceTransfer(ResourceReference resource, double amount, engine::Transform* fromPos,
                                     engine::Transform* toPos, bool playHaptics, Callback callback,
                                     Callback perItemCallback, Timing perItemCallbackTiming, bool render);

private:
    static inline IFrameworkEffects* effects_ = nullptr;
    static inline engine::ObjectRef owner_;
};
