#include "services/RemoteConfigManager.h"

#include <gtest/gtest.h>

#include "framework/runtime/CInvoker.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "services/ABTestManager.h"
#include "tests/services/ServicesFixture.h"

namespace TavikRemoteConfig {
namespace {

class RemoteConfigManagerTest : public Tavik::Testing::ServicesFixture {
protected:
    // Starts the core, lets remote configuration initialise and fetch, and makes the manager
    // ready.
    void StartReady() {
        // The services come first, since the configuration service is looked up just below. Values
        // a test wants to read must be set before this call.
        StartServices();
        RemoteConfigManager::Init();
        Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
        Run(1.0);
        ASSERT_TRUE(RemoteConfigManager::IsRemoteConfigReady());
    }
};

TEST_F(RemoteConfigManagerTest, NotReadyGivesTheDefaultAndNotFound) {
    StartServices();
    Stand().analytics().SetRemoteValue("SPEED", "2");
    auto [found, value] = RemoteConfigManager::GetParameter("SPEED", 7.5f);
    EXPECT_FALSE(found);
    EXPECT_FLOAT_EQ(value, 7.5f);
    EXPECT_FALSE(RemoteConfigManager::IsRemoteConfigReady());
}

// The typed reads, each with the remote text and what comes back with the default given.
TEST_F(RemoteConfigManagerTest, TypedReadsParseInTheInvariantCultureOrGiveTheDefault) {
    Stand().analytics().SetRemoteValue("f_ok", "1.5");
    Stand().analytics().SetRemoteValue("i_ok", " 42 ");
    Stand().analytics().SetRemoteValue("i_bad", "abc");
    Stand().analytics().SetRemoteValue("b_upper", "TRUE");
    Stand().analytics().SetRemoteValue("b_blank", "  false ");
    Stand().analytics().SetRemoteValue("b_digit", "1");
    Stand().analytics().SetRemoteValue("s_empty", "");
    // German writes decimals with a comma. Reading "1.5" as 1.5 under this culture shows that the
    // parser ignores the current one. The setting ends with the test.
    engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
    StartReady();

    EXPECT_EQ(RemoteConfigManager::GetParameter("f_ok", 9.0f), std::make_pair(true, 1.5f));
    EXPECT_EQ(RemoteConfigManager::GetParameter("i_ok", std::int32_t{3}), std::make_pair(true, std::int32_t{42}));
    // The key exists, so found is true, but "abc" is no number and the default 3 comes back.
    EXPECT_EQ(RemoteConfigManager::GetParameter("i_bad", std::int32_t{3}), std::make_pair(true, std::int32_t{3}));
    EXPECT_EQ(RemoteConfigManager::GetParameter("b_upper", false), std::make_pair(true, true));
    EXPECT_EQ(RemoteConfigManager::GetParameter("b_blank", true), std::make_pair(true, false));
    EXPECT_EQ(RemoteConfigManager::GetParameter("b_digit", false), std::make_pair(true, false));
    EXPECT_EQ(RemoteConfigManager::GetParameter("s_empty", "fallback"), std::make_pair(true, std::string("fallback")));
    EXPECT_EQ(RemoteConfigManager::GetParameter("missing", "fallback"), std::make_pair(false, std::string("fallback")));
    // The untyped read returns the empty text itself, where the typed read above replaced it with
    // the fallback.
    EXPECT_EQ(RemoteConfigManager::GetRemoteParameter("s_empty"), std::make_pair(true, std::string()));
}

TEST_F(RemoteConfigManagerTest, EverySuccessRunsTheSubscribersAgain) {
    StartServices();
    int calls = 0;
    // The event is static and the lambda refers to a local counter, so the token must be removed
    // before the test ends.
    auto token = RemoteConfigManager::onRemoteConfigFetched.Add([&] { ++calls; });
    RemoteConfigManager::Init();
    Run(1.0);
    EXPECT_EQ(calls, 1);
    // Called directly to stand for a second successful fetch.
    RemoteConfigManager::RemoteConfigFetched();
    EXPECT_EQ(calls, 2);
    RemoteConfigManager::onRemoteConfigFetched.Remove(token);
}

// A value that does not parse is found: its reader keeps the default and stops; a missing
// key is read again every second until it arrives.
TEST_F(RemoteConfigManagerTest, AbTestReadersRetryOnlyWhileTheKeyIsMissing) {
    Stand().analytics().SetRemoteValue("MIN_RV_REVIVE_LEVEL", "abc");
    Stand().analytics().SetRemoteValue("USE_EASY_MODE", "TRUE");
    StartReady();
    engine::SceneObject::Create("AB")->AddComponent<ABTestManager>();
    Run(0.2);
    EXPECT_TRUE(ABTestManager::USE_EASY_MODE);
    // "abc" was found but not parsed, so the level keeps its default.
    EXPECT_EQ(ABTestManager::firstReviveLevel, 1);
    // The multiplier's key does not exist yet; its reader is waiting for the next try.
    EXPECT_FLOAT_EQ(ABTestManager::speedMultipler, 1.0f);

    Stand().analytics().SetRemoteValue("UPGRADE_SPEED_MULTIPLER", "1.25");
    // The new value becomes visible through this fetch, and 1.5 s leaves room for one retry of the
    // one-second cycle.
    Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
    Run(1.5);
    EXPECT_FLOAT_EQ(ABTestManager::speedMultipler, 1.25f);
    // Size and earnings are still missing and still retried; the parsed ones are not.
    EXPECT_GE(Tavik::Core::CInvoker::Instance().listed().size(), 2u);
}

TEST_F(RemoteConfigManagerTest, RemoteParametersReadTheirOwnTypeAndLogUnknownIds) {
    Stand().analytics().SetRemoteValue("remote_speed", "3.5");
    StartReady();
    auto* manager = engine::SceneObject::Create("Params")->AddComponent<RemoteParameterManager>();
    RemoteParamterConfig speed;
    speed.id = "speed";
    speed.firebaseId = "remote_speed";
    speed.configType = ConfigType::FLOAT;
    speed.floatValue = 1.0f;
    // Its remote key is never set, so the string given here must survive the read.
    RemoteParamterConfig name;
    name.id = "name";
    name.firebaseId = "remote_name";
    name.stringValue = "scene";
    // The list receives copies, so results are read through GetConfig and not from the two locals.
    // It is filled before time runs, because the component reads it once started.
    manager->remoteParameters = {speed, name};
    Run(0.2);
    EXPECT_FLOAT_EQ(manager->GetConfig("speed")->floatValue, 3.5f);
    EXPECT_EQ(manager->GetConfig("name")->stringValue, "scene");
    engine::LogCapture log;
    // An unknown id gives null as well as a log line, so callers have to check the pointer.
    EXPECT_EQ(manager->GetConfig("other"), nullptr);
    EXPECT_TRUE(log.Contains("Could not find a remote parameter with ID: other"));
}

}  // namespace
}  // namespace TavikRemoteConfig
