#pragma once
// What completes a tutorial step: a helper on the step's object. Helpers put the step's
// message on the message screen with their progress bar, and point at their target with an
// arrow of the HelpArrow holder.
//
// Sections:
//   1. BaseOnboardingHelper (message and bar)
//   2. OnboardingResourceHelper: collecting or depositing an amount of a resource
//   3. OnboardingHelperMoveToTarget (walking near a target)
//
// The resource helpers follow the local player's resource inventory from the moment the
// player exists, bound to themselves. A deposit is every amount that leaves that inventory.
// A missing message screen, arrow holder or local player skips what needs it; a distance test
// without a player never holds.
//
// Main thread only.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/data/Resource.h"
#include "world/onboarding/OnboardingStep.h"

class EntityResourceInventory;

namespace engine {
class Transform;
}

namespace Tavik::Core {

// ---- 1. BaseOnboardingHelper ------------------------------------------------------------

class BaseOnboardingHelper : public engine::Component {
public:
    void OnCreate() override;
    virtual void OnStarted(engine::Transform* location);
    virtual void OnCompleted() {}
    // The bar's share, 0..1; -1 for no bar.
    virtual float GetPercentage() { return -1.0f; }

    void UpdateUI();
    // Nothing once the step is done; else the message, then the bar.
    void UpdateUI(const std::string& msg);

protected:
    engine::Ref<OnboardingStep> step;
};

// ---- 2. Resource helpers ----------------------------------------------------------------

class OnboardingResourceHelper : public BaseOnboardingHelper {
public:
    ResourceReference resource;
    double amountRequired = 1;
    engine::Ref<engine::Transform> target;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    // Points at the target, when there is one, until the step is done.
    void OnStarted(engine::Transform* location) override;
    // The amount so far over the amount required; 1 when nothing is required.
    float GetPercentage() override;

    double amountSoFar() const { return amountCollected; }

protected:
    // Subscribes to the inventory's additions or removals.
    virtual void Follow(EntityResourceInventory& inventory) = 0;
    // True when the quantity counts for this helper's running step.
    bool Counts(const ResourceQuantity& quantity) const;
    void CompleteWhenDone();

    double amountCollected = 0;
};

class OnboardingHelperCollectResources : public OnboardingResourceHelper {
public:
    // The bar shows the share before this gain.
    void OnCollectResource(const ResourceQuantity& quantity);

protected:
    void Follow(EntityResourceInventory& inventory) override;
};

class OnboardingHelperDepositResources : public OnboardingResourceHelper {
public:
    // The bar shows the share including this deposit.
    void OnDepositResource(const ResourceQuantity& quantity);

protected:
    void Follow(EntityResourceInventory& inventory) override;
};

// ---- 3. OnboardingHelperMoveToTarget ----------------------------------------------------

class OnboardingHelperMoveToTarget : public BaseOnboardingHelper {
public:
    engine::Ref<engine::Transform> target;
    float distanceTolerance = 2.0f;

    void Fields(engine::FieldVisitor& v) override;
    // Points at the target; the step completes in the late frame the player comes close.
    void OnStarted(engine::Transform* location) override;
};

}  // namespace Tavik::Core
