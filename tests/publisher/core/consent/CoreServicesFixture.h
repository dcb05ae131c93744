#pragma once
// The program's own core over a test configuration, with the platform's stand-ins on the
// manual clock: a test packages its configuration, starts the core, and moves time on with
// Advance, which lets every stand-in answer that came due reach the main thread. The logger and
// the analytics implementation outlive a test, so besides stopping the core the fixture hands
// both back as it found them: later tests in the same process log and start as in a fresh one.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/loop/Engine.h"
#include "platform/Platform.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"
#include "tests/support/EngineFixture.h"

namespace Mirelo::Testing {

// The logger configurator's release filter drops Info once the core runs; this configuration
// node lets every severity reach the engine's log.
inline constexpr const char* LoggerShowsEverySeverity =
    R"("Mirelo.FilteredLoggerConfigurator.LoggerConfiguratorConfigNode": {"releaseBuildFilterSettings": {"typeFilter": 7}})";

class CoreServicesFixture : public engine::testing::EngineFixture {
protected:
    // Taken here rather than in SetUp, which derived fixtures replace.
    CoreServicesFixture() : loggerConfigsBefore_(FilteredLogger::Log::Instance().Configs()) {}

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
        engine.Step(1.0f / 60.0f);
        engine.Step(1.0f / 60.0f);
    }

    // Runs frames (`frameSeconds` of stand-in time each) until `done` holds, waiting for answers
    // from other threads (a loopback server's); false after `limit`.
    bool Pump(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10),
              double frameSeconds = 0.05) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Advance(frameSeconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    void TearDown() override {
        if (Core::IsInitialized()) Core::Deinitialize();
        // Answers still under way must not outlive the services they would reach.
        engine.Step(1.0f / 60.0f);
        // The logger keeps the output configuration each start of the logger configurator gave
        // it for the whole run; without this, later tests would log through this test's filters.
        for (const auto& config : FilteredLogger::Log::Instance().Configs()) {
            if (std::find(loggerConfigsBefore_.begin(), loggerConfigsBefore_.end(), config) ==
                loggerConfigsBefore_.end()) {
                FilteredLogger::Log::RemoveConfig(config);
            }
        }
        // The analytics implementation lives for the whole run and keeps the identifier the
        // suite reported; a later test's start must find it absent again.
        FirebaseWrapper::Instance().SetAppInstanceId(std::nullopt);
    }

    platform::Platform& Stand() { return *platform_; }
    ConfigTestFolders& Folders() { return folders_; }

private:
    std::vector<std::shared_ptr<FilteredLogger::ILoggerOutputConfig>> loggerConfigsBefore_;
    ConfigTestFolders folders_;
    platform::ScopedPlatform platform_;
};

}  // namespace Mirelo::Testing
