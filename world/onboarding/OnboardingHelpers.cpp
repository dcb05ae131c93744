/*
 * Connects what the player does to the progress of the tutorial step on the same object. A helper
 * looks up its step on creation and subscribes to it, so a begin of the step reaches the virtual
 * OnStarted, which refreshes the message or points the arrow. From then on inventory events feed a
 * running total that drives the bar and finally calls Complete on the step; the walking helper
 * leaves that call to the arrow's callback. The step is held by a Ref and checked anew at each
 * use.
 */
#include "world/onboarding/OnboardingHelpers.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/data/EntityResourceInventory.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/onboarding/HelpArrow.h"
#include "world/onboarding/UIOnboardingMessage.h"

ENGINE_REGISTER(Tavik::Core::BaseOnboardingHelper, engine::Component);
ENGINE_REGISTER(Tavik::Core::OnboardingResourceHelper, Tavik::Core::BaseOnboardingHelper);
ENGINE_REGISTER(Tavik::Core::OnboardingHelperCollectResources, Tavik::Core::OnboardingResourceHelper);
ENGINE_REGISTER(Tavik::Core::OnboardingHelperDepositResources, Tavik::Core::OnboardingResourceHelper);
ENGINE_REGISTER(Tavik::Core::OnboardingHelperMoveToTarget, Tavik::Core::BaseOnboardingHelper);

namespace Tavik::Core {

// ---- 1. BaseOnboardingHelper ------------------------------------------------------------

void BaseOnboardingHelper::OnCreate() {
    step = GetComponent<OnboardingStep>();
    OnboardingStep* own = step.Get();
    // Without a step nothing is subscribed, and the later methods stop at their own null checks.
    if (!own) return;
    own->onStarted.Add(this, [this](engine::Transform* location) { OnStarted(location); });
    own->onCompleted.Add(this, [this] { OnCompleted(); });
}

void BaseOnboardingHelper::OnStarted(engine::Transform*) {
    UpdateUI();
}

void BaseOnboardingHelper::UpdateUI() {
    if (OnboardingStep* own = step.Get()) UpdateUI(own->uiMessage);
}

void BaseOnboardingHelper::UpdateUI(const std::string& msg) {
    OnboardingStep* own = step.Get();
    if (!own || own->isCompleted) return;
    // An empty text leaves the label alone, but the bar still moves. With the default share of -1,
    // SetProgress changes nothing.
    own->SetMessage(msg);
    if (UIOnboardingMessage* screen = UIOnboardingMessage::instance.Get())
        screen->SetProgress(GetPercentage());
}

// ---- 2. Resource helpers ----------------------------------------------------------------

void OnboardingResourceHelper::Fields(engine::FieldVisitor& v) {
    BaseOnboardingHelper::Fields(v);
    v("resource", resource);
    v("amountRequired", amountRequired);
    v("target", target);
}

void OnboardingResourceHelper::OnCreate() {
    BaseOnboardingHelper::OnCreate();
    const engine::Ref<OnboardingResourceHelper> self(this);
    // The callback may run later than this call, so it holds a Ref and asks again whether the
    // helper is still there.
    BasePlayerCharacter::DoWhenLocalPlayerExists([self] {
        OnboardingResourceHelper* helper = self.Get();
        BasePlayerCharacter* player = BasePlayerCharacter::localPlayer.Get();
        EntityResourceInventory* inventory = player ? player->resourceInventory.Get() : nullptr;
        if (helper && inventory) helper->Follow(*inventory);
    });
}

void OnboardingResourceHelper::OnStarted(engine::Transform*) {
    OnboardingStep* own = step.Get();
    if (!own || !target) return;
    const engine::Ref<OnboardingStep> watched(own);
    HelpArrow::Show(own->type, target.Get(), [watched] {
        // A step that went away has nothing left to point at.
        const OnboardingStep* s = watched.Get();
        return !s || s->isCompleted;
    });
}

float OnboardingResourceHelper::GetPercentage() {
    const auto required = static_cast<float>(amountRequired);
    // Written as a negation so that NaN also counts as nothing required and never reaches the
    // division. Otherwise 3 of 12 gives 0.25.
    if (!(required > 0.0f)) return 1.0f;
    return static_cast<float>(amountCollected) / required;
}

bool OnboardingResourceHelper::Counts(const ResourceQuantity& quantity) const {
    const OnboardingStep* own = step.Get();
    // Amounts that arrive before the step begins are not counted. isStarted stays set after
    // completion, so later ones still add up, but UpdateUI and Complete then do nothing.
    return own && own->isStarted && quantity.reference().type == resource.type;
}

void OnboardingResourceHelper::CompleteWhenDone() {
    if (amountCollected < amountRequired) return;
    if (OnboardingStep* own = step.Get()) own->Complete();
}

void OnboardingHelperCollectResources::Follow(EntityResourceInventory& inventory) {
    inventory.onItemAdded.Add(this,
                              [this](const ResourceQuantity& quantity) { OnCollectResource(quantity); });
}

void OnboardingHelperCollectResources::OnCollectResource(const ResourceQuantity& quantity) {
    if (!Counts(quantity)) return;
    UpdateUI();
    amountCollected += quantity.amount();
    CompleteWhenDone();
}

void OnboardingHelperDepositResources::Follow(EntityResourceInventory& inventory) {
    inventory.onItemRemoved.Add(this,
                                [this](const ResourceQuantity& quantity) { OnDepositResource(quantity); });
}

void OnboardingHelperDepositResources::OnDepositResource(const ResourceQuantity& quantity) {
    if (!Counts(quantity)) return;
    amountCollected += quantity.amount();
    // Must come before CompleteWhenDone, because UpdateUI does nothing on a completed step. With
    // 10 required, 6 so far and 4 deposited, the bar is set to 1 and then the step completes.
    UpdateUI();
    CompleteWhenDone();
}

// ---- 3. OnboardingHelperMoveToTarget ----------------------------------------------------

void OnboardingHelperMoveToTarget::Fields(engine::FieldVisitor& v) {
    BaseOnboardingHelper::Fields(v);
    v("target", target);
    v("distanceTolerance", distanceTolerance);
}

void OnboardingHelperMoveToTarget::OnStarted(engine::Transform*) {
    OnboardingStep* own = step.Get();
    if (!own) return;
    const engine::Ref<OnboardingStep> watched(own);
    // The last callback completes the step once the player is near. Complete checks for itself
    // that the step is still running, so a step finished by other means is not completed twice.
    HelpArrow::Show(own->type, target.Get(), HelpArrow::PlayerWithin(target.Get(), distanceTolerance),
                    std::nullopt, [watched] {
                        if (OnboardingStep* s = watched.Get()) s->Complete();
                    });
}

}  // namespace Tavik::Core
