#pragma once
// Shared set-up of the character tests: a manual engine with an in-memory preference store, a
// money currency in its database, characters made the way a scene load makes them (their
// fields set before their creation runs), and a rig with an animation state machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/math/Random.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PreferenceStore.h"
#include "framework/animation/AnimationPreset.h"
#include "framework/data/CurrencyDatabase.h"
#include "tests/support/EngineFixture.h"
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"
#include "world/characters/CharacterAnimation.h"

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

    std::unique_ptr<Currency> money;
    std::unique_ptr<engine::AnimatorController> controller = std::make_unique<engine::AnimatorController>();
    std::unique_ptr<AnimationPreset> preset = std::make_unique<AnimationPreset>();
    std::unique_ptr<AnimationPreset> emptyPreset = std::make_unique<AnimationPreset>();
};

}  // namespace worldtest
