#pragma once
// The program's own core over a test configuration, with the platform's stand-ins on the
// manual clock: a test packages its configuration, starts the core, and moves time on with
// Advance, which lets every stand-in answer that came due reach the main thread.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/loop/Engine.h"
#include "platform/Platform.h"
#include "publisher/core/services/Core.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"

namespace Mirelo::Testing {

class CoreServicesFixture : public ::testing::Test {
protected:
    // A configuration with the core's own nodes and `extraNodes` (members of the top object,
    // without surrounding braces, e.g. "\"consent\": {...}").
    static std::string ConfigWith(std::string_view extraNodes,
                                  std::string_view handler = "Mirelo.PluginsRemoteConfigHandler") {
        std::string text = R"({"servicesFacade": {"initializeCoreAutomatically": false, "remoteConfigHandlerTypeName": ")";
        text += handler;
        text += R"(", "waitForRemoteConfig": false}, "diagnostics": {"throwExceptions": false})";
        if (!extraNodes.empty()) {
            text += ", ";
            text += extraNodes;
        }
        text += "}";
        return text;
    }

    void StartCore(std::string_view configText) {
        folders_.PackagePlain(configText);
        bool result = false;
        bool called = false;
        Core::Initialize([&](bool ok) {
            called = true;
            result = ok;
        });
        ASSERT_TRUE(called);
        ASSERT_TRUE(result);
    }

    // Moves the stand-ins' clock on, then runs a frame so that their main-thread answers run.
    void Advance(double seconds) {
        platform_->dispatcher().Advance(seconds);
        engine_.Step(1.0f / 60.0f);
        engine_.Step(1.0f / 60.0f);
    }

    void TearDown() override {
        if (Core::IsInitialized()) Core::Deinitialize();
        // Answers still under way must not outlive the services they would reach.
        engine_.Step(1.0f / 60.0f);
    }

    platform::Platform& Stand() { return *platform_; }
    ConfigTestFolders& Folders() { return folders_; }

private:
    engine::Engine engine_{engine::ClockMode::Manual};
    ConfigTestFolders folders_;
    platform::ScopedPlatform platform_;
};

}  // namespace Mirelo::Testing
