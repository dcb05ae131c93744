#include "publisher/core/activity/IActivityService.h"
#include "publisher/core/assets/IAssetsService.h"
#include "publisher/core/input/InputService.h"
#include "publisher/core/services/Core.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/logging/LoggerConfiguratorService.h"
#include "publisher/core/threading/ComponentHostService.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"

namespace Mirelo {
namespace {

// The program's own core over the packaged configuration: its first use starts every service.
void FirstUseStartsEveryService() {
    engine::Engine engine(engine::ClockMode::Manual);
    Testing::ConfigTestFolders folders;
    engine::Application::SetAssetsFolder(std::filesystem::path(HOLE_SOURCE_DIR) / "assets");
    int succeeded = 0;
    Core::InitializationSucceeded().Add([&] { ++succeeded; });

    ASSERT_TRUE(Core::IsInitialized());
    EXPECT_EQ(succeeded, 1);
    ASSERT_NE(Core::ComponentHost(), nullptr);
    EXPECT_EQ(Core::Assets(), Core::GetService<Assets::IAssetsService>());
    EXPECT_NE(Core::Assets(), nullptr);
    ASSERT_NE(Core::LoggerConfigurator(), nullptr);
    EXPECT_NE(Core::LoggerConfigurator()->LoggerOutputConfig(), nullptr);
    EXPECT_EQ(Core::GetService<IComponentHostService>(), Core::ComponentHost());
    EXPECT_NE(Core::RemoteConfigHandler(), nullptr);

    // The start order of the services this test program holds.
    std::vector<std::string> order;
    for (const auto& initializer : Core::Initializer().Initializers()) {
        if (initializer->ServiceType()) order.push_back(initializer->ServiceType()->shortName);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"ConsentService", "ApplicationMetadataService",
                                               "LoggerConfiguratorService", "ActivityService", "ComponentHostService",
                                               "InputService", "AssetsService", "AndroidAdvertisingIdService",
                                               "CrossPromoService", "FacebookService", "FirebaseService", "AppsFlyerService", "FirebaseRemoteConfigService",
                                               "AndroidFirebaseCrashlyticsService"}));
    EXPECT_NE(Core::Activity(), nullptr);
    EXPECT_EQ(Core::Activity(), Core::GetService<IActivityService>());
    ASSERT_NE(Core::Input(), nullptr);
    EXPECT_NE(Core::Input()->EventSystem(), nullptr);

    bool frame = false;
    Core::ComponentHost()->Frame().Add([&] { frame = true; });
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(frame);

    // The logger keeps the configurator's node for the whole run; this test hands the logger
    // back as it found it, so that later tests in the same process see every message.
    auto loggerNode = Core::LoggerConfigurator()->LoggerOutputConfig();

    bool stopped = false;
    Core::Deinitialize([&] { stopped = true; });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(Core::IsInitialized());
    EXPECT_EQ(Core::ComponentHost(), nullptr);
    EXPECT_EQ(Core::GetService<IComponentHostService>(), nullptr);
    Log::RemoveConfig(loggerNode);
}

// Core's first use happens once per process, and other tests in this executable use Core
// before this one may run; so the check runs in a fresh process of its own, which starts the
// executable again for this test alone (the "threadsafe" style; the "fast" style would fork
// this process with its Core already used). Any failed expectation there fails the exit code.
TEST(CoreTest, ThePackagedConfigurationStartsEveryServiceOnFirstUse) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FirstUseStartsEveryService();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace Mirelo
