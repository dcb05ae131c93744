#include "publisher/core/firebase/FirebaseService.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "engine/serialization/Json.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/firebase/FirebaseCrashlyticsService.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo {
namespace {

constexpr const char* RemoteHandler = "Mirelo.FirebaseRemoteConfigHandler";
constexpr const char* PatchedNode = R"("gameTuning": {"speed": "1", "name": "packaged"})";

class FirebaseServicesTest : public Testing::CoreServicesFixture {
protected:
    // Subscribes to an event of the remote-configuration implementation, which lives for the
    // whole run: the handler, which sees this test's locals, is removed when the test ends,
    // before the stop can raise the event again.
    template <class Event, class F>
    void SubscribeForTheTest(Event& event, F&& handler) {
        auto token = event.Add(std::forward<F>(handler));
        unsubscribe_.push_back([&event, token] { event.Remove(token); });
    }
    void TearDown() override {
        for (auto& remove : unsubscribe_) remove();
        unsubscribe_.clear();
        Testing::CoreServicesFixture::TearDown();
    }

    std::vector<engine::JsonNode> AnalyticsLines() {
        std::vector<engine::JsonNode> lines;
        auto text = engine::Files::ReadText(Folders().Data() / "analytics.jsonl");
        if (!text) return lines;
        std::size_t start = 0;
        while (start < text.value().size()) {
            std::size_t end = text.value().find('\n', start);
            if (end == std::string::npos) end = text.value().size();
            if (end > start) lines.push_back(engine::JsonNode::parse(text.value().substr(start, end - start)));
            start = end + 1;
        }
        return lines;
    }

private:
    std::vector<std::function<void()>> unsubscribe_;
};

// Events reach the suite's file with their parameters by type; without a granted consent each
// one is sent all the same, after a warning.
TEST_F(FirebaseServicesTest, EventsReachTheAnalyticsFileWithTheirParameters) {
    StartCore(ConfigWith(""));
    IFirebaseService* analytics = Core::GetService<IFirebaseService>();
    ASSERT_NE(analytics, nullptr);
    engine::LogCapture log;

    analytics->LogEvent("level_start");
    analytics->LogEvent("ad", FirebaseParameters{{"level", std::int32_t{7}},
                                                 {"revenue", 0.25f},
                                                 {"network", std::string("local")},
                                                 {"lifetime", std::int64_t{5000000000}},
                                                 {"rewarded", true}});
    const auto lines = AnalyticsLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["name"], "level_start");
    EXPECT_EQ(lines[1]["name"], "ad");
    const engine::JsonNode& params = lines[1]["params"];
    EXPECT_EQ(params["level"], 7);
    EXPECT_TRUE(params["level"].is_number_integer());
    EXPECT_FLOAT_EQ(params["revenue"].get<float>(), 0.25f);
    EXPECT_EQ(params["network"], "local");
    EXPECT_EQ(params["lifetime"], 5000000000LL);
    EXPECT_EQ(params["rewarded"], true);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Firebase Consent Status is 'Unknown'. Won't log Firebase events."), 2);
}

// A once-only event is sent once across runs: its preference key survives the restart.
TEST_F(FirebaseServicesTest, AOnceOnlyEventIsSentOnceAcrossRuns) {
    StartCore(ConfigWith(""));
    Core::GetService<IFirebaseService>()->LogEventOnce("first_open");
    Core::GetService<IFirebaseService>()->LogEventOnce("first_open");
    Core::Deinitialize();
    StartCore(ConfigWith(""));
    Core::GetService<IFirebaseService>()->LogEventOnce("first_open");

    EXPECT_EQ(AnalyticsLines().size(), 1u);
    EXPECT_EQ(engine::PreferenceStore::Current().GetInt("event_first_open_tracked"), 1);
}

TEST_F(FirebaseServicesTest, TheAppInstanceIdIsAbsentUntilTheSuiteReportsIt) {
    StartCore(ConfigWith(""));
    Stand().analytics().SetAppInstanceId("app-instance-1234");
    IFirebaseService* analytics = Core::GetService<IFirebaseService>();
    // The request was made at start; the answer is due after the suite's delay.
    EXPECT_FALSE(analytics->AppInstanceId().has_value());
    Advance(1.0);
    ASSERT_TRUE(analytics->AppInstanceId().has_value());
    EXPECT_FALSE(analytics->AppInstanceId()->empty());
}

TEST_F(FirebaseServicesTest, CrashReportKeysReachTheSuite) {
    StartCore(ConfigWith(""));
    auto* crash = Core::GetService<IFirebaseCrashlyticsService>();
    ASSERT_NE(crash, nullptr);
    crash->SetCustomKey("module", std::string("core"));
    crash->SetCustomKey("build", std::int32_t{42});
    crash->SetCustomKey("tablet", false);
    crash->LogException(std::runtime_error("handled"));
    const auto keys = Stand().analytics().CustomKeys();
    EXPECT_EQ(keys.at("module"), "core");
    EXPECT_EQ(keys.at("build"), 42);
    EXPECT_EQ(keys.at("tablet"), false);
    ASSERT_EQ(Stand().analytics().HandledExceptions().size(), 1u);
    EXPECT_NE(Stand().analytics().HandledExceptions()[0].find("handled"), std::string::npos);
    // Without an answer for its template collection stays as the suite has it.
    EXPECT_FALSE(Stand().analytics().CrashCollectionEnabled().has_value());
}

// Once the core has started, the handler fetches the remote values and applies the text under
// the diff key as a permanent patch: the configuration reads the patched values, also after a
// restart.
TEST_F(FirebaseServicesTest, RemoteValuesAreFetchedPatchedIntoTheConfigurationAndRead) {
    Stand().analytics().ClearRemoteValueOverrides();
    Stand().analytics().SetRemoteValue("CORE_CONFIG_DIFF", R"({"gameTuning": {"speed": "2"}})");
    Stand().analytics().SetRemoteValue("USE_EASY_MODE", "TRUE");
    StartCore(ConfigWith(PatchedNode, RemoteHandler));
    IFirebaseRemoteConfigService* remote = Core::GetService<IFirebaseRemoteConfigService>();
    ASSERT_NE(remote, nullptr);
    int loaded = 0;
    SubscribeForTheTest(remote->RemoteConfigLoadingSucceeded(), [&](const RemoteConfigValues&) { ++loaded; });
    EXPECT_EQ(Core::Config()->GetString("gameTuning/speed"), "1");

    Advance(2.0);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(remote->IsRemoteConfigInitialized());
    EXPECT_TRUE(remote->IsRemoteConfigLoaded());
    EXPECT_EQ(remote->RemoteConfig().at("USE_EASY_MODE"), "TRUE");
    EXPECT_EQ(Core::Config()->GetString("gameTuning/speed"), "2");
    EXPECT_EQ(Core::Config()->GetString("gameTuning/name"), "packaged");

    // A new fetch replaces every value.
    Stand().analytics().ClearRemoteValueOverrides();
    Stand().analytics().SetRemoteValue("ONLY", "1");
    remote->FetchRemoteConfig();
    Advance(2.0);
    EXPECT_EQ(loaded, 2);
    EXPECT_EQ(remote->RemoteConfig().count("USE_EASY_MODE"), 0u);

    EXPECT_EQ(Testing::ConfigTestFolders::Restart()->GetString("gameTuning/speed"), "2");
}

TEST_F(FirebaseServicesTest, AFailedFetchIsReportedAndLeavesTheConfigurationAsPackaged) {
    engine::LogCapture log;
    Stand().analytics().SetFetchFails(true);
    StartCore(ConfigWith(PatchedNode, RemoteHandler));
    int failed = 0;
    SubscribeForTheTest(Core::GetService<IFirebaseRemoteConfigService>()->RemoteConfigLoadingFailed(),
                        [&] { ++failed; });
    Advance(2.0);
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(log.Count(engine::LogType::Error, "Downloading Firebase Remote Config failed."), 1);
    EXPECT_EQ(Core::Config()->GetString("gameTuning/speed"), "1");
}

}  // namespace
}  // namespace Mirelo
