#pragma once
// Shared set-up of the character tests: a manual engine with an in-memory preference store, a
// money currency in its database, characters made the way a scene load makes them (their
// fields set before their creation runs), and a rig with an animation state machine, and the bubble and hands of the
// dialog and held-object modules.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/math/Random.h"
#include "engine/navigation/NavMeshAgent.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/animation/AnimationPreset.h"
#include "framework/data/CurrencyDatabase.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/EngineFixture.h"
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"
#include "engine/ui/TypewriterText.h"
#include "engine/ui/UIText.h"
#include "world/characters/CharacterAnimation.h"
#include "world/characters/CharacterDialog.h"
#include "world/characters/IKHands.h"

namespace worldtest {

class CharacterFixture : public engine::testing::EngineFixture {
protected:
    CharacterFixture() {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        engine::Random::InitState(7);
        auto* database = engine::SceneObject::Create("CurrencyDatabase")
                             ->AddComponent<Tavik::Components::CurrencyDatabase>();
        money = std::make_unique<Currency>();
        money->type = "money";
        database->list.emplace_back(money.get());
        controller->AddClip("DeathClip", 2.0f);
        controller->AddState("Movement");
        controller->AddState("Death", "DeathClip");
        preset->animations.push_back({"Death", "Death", 2.0f, {}, -1.0f});
    }

    // Switches every optional module of the character off (before its creation).
    static void ModulesOff(Tavik::Core::BaseCharacter& c) {
        c.useActivitiesModule = c.useHoldObjectsModule = c.useCharacterDialogModule = false;
        c.useCurrencyInventoryModule = c.useResourceInventoryModule = c.useItemInventoryModule = false;
        c.useCharacterEquipmentModule = c.useLevelXPModule = c.useSkillCollectionModule = false;
        c.useCharacterCosmeticsModule = c.useRagdollModule = false;
    }

    // A character of type `type` whose fields `setup` sets before its creation runs.
    template <class T, class Setup>
    T* Make(const std::string& type, Setup&& setup, engine::SceneObject* object = nullptr) {
        engine::SceneLoadScope building;
        if (!object) object = engine::SceneObject::Create(type);
        T* character = object->template AddComponent<T>();
        character->type = type;
        setup(*character);
        return character;
    }
    template <class T>
    T* Make(const std::string& type) {
        return Make<T>(type, [](T&) {});
    }

    // A character of class T at `at` on an object that carries a navigation agent (on a rig
    // when asked, with or without the "Death" clip), every optional module off before `setup`
    // runs.
    template <class T, class Setup>
    T* MakeWalker(const std::string& type, Setup&& setup, bool withRig = false, engine::Vector3 at = {},
                  bool withDeathClip = true) {
        engine::SceneObject* object = withRig ? MakeRig(type, withDeathClip) : engine::SceneObject::Create(type);
        object->transform()->SetPosition(at);
        object->AddComponent<engine::NavMeshAgent>();
        return Make<T>(
            type,
            [&](T& c) {
                ModulesOff(c);
                setup(c);
            },
            object);
    }

    // An object with a humanoid rig (a Head bone two units up), an animation state machine
    // with "Movement" and a two-second "Death", and a CharacterAnimation on it.
    engine::SceneObject* MakeRig(const std::string& name, bool withDeathClip = true) {
        engine::SceneObject* object = engine::SceneObject::Create(name);
        object->SetActive(false);
        engine::SceneObject::Create("Head", object->transform())->transform()->SetLocalPosition({0, 2, 0});
        auto* animator = object->AddComponent<engine::Animator>();
        animator->runtimeAnimatorController = controller.get();
        auto* anim = object->AddComponent<CharacterAnimation>();
        anim->preset = withDeathClip ? preset.get() : emptyPreset.get();
        object->SetActive(true);
        return object;
    }

    // A speech bubble on a child of `character`: half-second "Show" and "Hide" clips whose
    // ends call the bubble back, a label, a typewriter, a speech pointer and two thought dots
    // (none of them when `widgets` is false).
    CharacterDialog* AddBubble(engine::SceneObject* character, bool widgets = true) {
        if (bubbleController->layers.empty()) {
            bubbleController->AddState("Hidden");
            bubbleController->AddClip("ShowClip", 0.5f).AddEvent(0.5f, "OnShowAnimationFinished");
            bubbleController->AddClip("HideClip", 0.5f).AddEvent(0.5f, "OnHideAnimationFinished");
            bubbleController->AddState("Show", "ShowClip");
            bubbleController->AddState("Hide", "HideClip");
        }
        engine::SceneObject* bubble = engine::SceneObject::Create("Bubble", character->transform());
        auto* dialog = bubble->AddComponent<CharacterDialog>();
        if (!widgets) return dialog;
        dialog->anim = bubble->AddComponent<engine::Animator>();
        dialog->anim->runtimeAnimatorController = bubbleController.get();
        dialog->dialogText = engine::SceneObject::Create("Text", bubble->transform())->AddComponent<engine::UIText>();
        dialog->player = bubble->AddComponent<engine::TypewriterText>();
        dialog->player->textLabel = dialog->dialogText;
        dialog->speechQuip = engine::SceneObject::Create("Quip", bubble->transform());
        for (const char* name : {"Dot1", "Dot2"})
            dialog->dialogDots.emplace_back(engine::SceneObject::Create(name, bubble->transform()));
        return dialog;
    }

    // IKHands on the rig, with attach points at (-1, 3, 0) and (1, 3, 0) from the rig.
    static IKHands* AddHands(engine::SceneObject* rig) {
        auto* points = rig->AddComponent<IKHandPositions>();
        points->attachLeft = engine::SceneObject::Create("AttachL", rig->transform())->transform();
        points->attachRight = engine::SceneObject::Create("AttachR", rig->transform())->transform();
        points->attachLeft->SetLocalPosition({-1, 3, 0});
        points->attachRight->SetLocalPosition({1, 3, 0});
        auto* hands = rig->AddComponent<IKHands>();
        hands->handPositions = points;
        return hands;
    }

    void Frames(int n, float dt = 0.25f) { engine.RunFrames(n, dt); }

    // Makes the store kept in `file` the current one, written at the end of every frame as
    // the game host does (for tests that kill a process and start again from the file).
    static bool UseStoreFile(const std::filesystem::path& file) {
        auto opened = engine::PreferenceStore::Open(file);
        if (!opened.ok()) return false;
        engine::PreferenceStore::SetCurrent(std::move(*opened));
        engine::Engine::EndOfFrameHooks().Add([] { engine::PreferenceStore::Current().FlushFrame(); });
        return true;
    }
    static engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

    // Plays `round` in a forked child and kills it mid-round: the child gets the write end of
    // a pipe on which it sends one Report (a struct with an int32 `frame`) after each frame it
    // has ended. Once a report of frame `frames` or later has come (or after 20 s) the child
    // is killed, and the last report written before it died is returned (frame 0 when none).
    template <class Report>
    static Report KillMidRound(const std::function<int(int reports)>& round, std::int32_t frames) {
        Report last{};
        int fds[2];
        if (pipe(fds) != 0) return last;
        const pid_t child = testsupport::ForkChild([&] {
            close(fds[0]);
            return round(fds[1]);
        });
        close(fds[1]);
        if (child <= 0) {
            close(fds[0]);
            return last;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (last.frame < frames && std::chrono::steady_clock::now() < deadline) {
            pollfd waiting{fds[0], POLLIN, 0};
            if (poll(&waiting, 1, 100) <= 0) continue;
            Report got{};
            if (read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got)) last = got;
        }
        EXPECT_TRUE(testsupport::KillChild(child));
        for (Report got{}; read(fds[0], &got, sizeof got) == static_cast<ssize_t>(sizeof got);) last = got;
        close(fds[0]);
        return last;
    }

    std::unique_ptr<Currency> money;
    std::unique_ptr<engine::AnimatorController> controller = std::make_unique<engine::AnimatorController>();
    std::unique_ptr<AnimationPreset> preset = std::make_unique<AnimationPreset>();
    std::unique_ptr<AnimationPreset> emptyPreset = std::make_unique<AnimationPreset>();
    std::unique_ptr<engine::AnimatorController> bubbleController = std::make_unique<engine::AnimatorController>();
};

}  // namespace worldtest
