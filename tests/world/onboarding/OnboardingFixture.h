#pragma once
// Shared set-up of the onboarding tests, over a fixture that derives from the pickup fixture
// (a player with a backpack, the wood resource): the message screen with its text, bar and
// backing, the arrow holder with a drawn arrow template, and steps made the way a scene makes
// them (fields set before the creation of the step, its helper and the database run).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/scene/Scene.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/onboarding/HelpArrow.h"
#include "world/onboarding/OnboardingHelpers.h"
#include "world/onboarding/OnboardingStep.h"
#include "world/onboarding/UIOnboardingMessage.h"

namespace worldtest {

template <class Base = PickupFixture>
class OnboardingFixture : public Base {
protected:
    using OnboardingStep = Tavik::Core::OnboardingStep;
    using OnboardingDatabase = Tavik::Core::OnboardingDatabase;

    ~OnboardingFixture() override { this->DestroyAllObjects(); }

    // The message screen, hidden; "Show" and "Hide" states without clips.
    UIOnboardingMessage* MakeMessageScreen() {
        if (screenController->layers.empty())
            for (const char* state : {"Idle", "Show", "Hide"}) screenController->AddState(state);
        engine::SceneObject* object = engine::SceneObject::Create("OnboardingMessage");
        object->SetActive(false);
        object->AddComponent<engine::Animator>()->runtimeAnimatorController = screenController.get();
        auto* made = object->AddComponent<UIOnboardingMessage>();
        made->panel = engine::SceneObject::Create("Panel", object->transform());
        made->message =
            engine::SceneObject::Create("Text", made->panel->transform())->AddComponent<engine::UIText>();
        made->progressBar =
            engine::SceneObject::Create("Bar", made->panel->transform())->AddComponent<engine::UIImage>();
        made->progressBarBacking =
            engine::SceneObject::Create("Backing", made->panel->transform())->AddComponent<engine::UIImage>();
        object->SetActive(true);
        return made;
    }

    // The arrow holder at `at`, its template a drawn model.
    HelpArrow* MakeArrows(engine::Vector3 at = {}) {
        engine::SceneObject* object = engine::SceneObject::Create("HelpArrows");
        object->SetActive(false);
        object->transform()->SetPosition(at);
        auto* made = object->AddComponent<HelpArrow>();
        engine::SceneObject* arrow = this->MakeModel("Arrow");
        arrow->SetActive(true);
        arrow->transform()->SetParent(object->transform(), false);
        made->helperArrow = arrow;
        object->SetActive(true);
        return made;
    }

    engine::Transform* MakeTarget(const std::string& name, engine::Vector3 at) {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        object->transform()->SetPosition(at);
        return object->transform();
    }

    // A step with helper H (none for void) whose fields `setup` sets before creation.
    template <class H = void, class Setup>
    OnboardingStep* AddStep(const std::string& type, const std::string& message, Setup&& setup) {
        if (!building) engine::SceneManager::BeginLoad();
        building = true;
        engine::SceneObject* object = engine::SceneObject::Create(type);
        auto* step = object->AddComponent<OnboardingStep>();
        step->type = type;
        step->uiMessage = message;
        if constexpr (std::is_void_v<H>) {
            setup(*step);
        } else {
            setup(*step, *object->AddComponent<H>());
        }
        pending.emplace_back(step);
        return step;
    }

    // The database of the steps added so far; their creations and its own run together, as
    // in a scene load, and its start comes with the next frame.
    OnboardingDatabase* MakeDatabase(const std::string& first = "", bool beginFirst = false) {
        if (!building) engine::SceneManager::BeginLoad();
        building = false;
        auto* made = engine::SceneObject::Create("OnboardingDatabase")->AddComponent<OnboardingDatabase>();
        made->list = std::exchange(pending, {});
        made->firstStep = Tavik::Core::OnboardingStepReference(first.empty() ? "NONE" : first);
        made->automaticallyBeginOnboarding = beginFirst;
        engine::SceneManager::EndLoad();
        return made;
    }

    static std::string StepsRecord() {
        return engine::PreferenceStore::Current().GetString("onboarding.steps");
    }

    std::vector<engine::Ref<OnboardingStep>> pending;
    bool building = false;
    std::unique_ptr<engine::AnimatorController> screenController =
        std::make_unique<engine::AnimatorController>();
};

}  // namespace worldtest
