#pragma once
// EngineFixture: the base of tests that run frames. A fresh engine on the manual clock lives
// exactly as long as the test, so time moves only when the test steps it; LoggedEngineFixture
// also collects the log lines written during the test (after the engine is made, and up to
// just before it goes).

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"

namespace engine::testing {

class EngineFixture : public ::testing::Test {
protected:
    // Destroys every scene object now, for a tear-down that must empty the scene before other
    // state goes. Destroying an object frees its children and whatever its components take
    // down with them, so the sweep holds handles and skips the ones already gone.
    static void DestroyAllObjects() {
        std::vector<engine::Ref<engine::SceneObject>> objects;
        for (auto* object : engine::FindObjectsOfType<engine::SceneObject>(true)) objects.emplace_back(object);
        for (const auto& ref : objects) {
            engine::SceneObject* object = ref.Get();
            if (object && !object->parent()) engine::DestroyImmediate(object);
        }
    }

    engine::Engine engine{engine::ClockMode::Manual};
};

class LoggedEngineFixture : public EngineFixture {
protected:
    engine::LogCapture log;
};

}  // namespace engine::testing
