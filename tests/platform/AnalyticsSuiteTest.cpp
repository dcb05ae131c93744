/*
 * Drives the analytics, crash report and remote configuration classes through the Java bridge, as
 * game code would, and checks the results on the platform object, in the log and in the analytics
 * file. Calls go in through JavaClass or a wrapper object; answers come back through a JavaProxy
 * listener once Advance has moved the clock past the configured delay. Remote configuration needs
 * its steps in order: set the listener, initialise, fetch, wait for the answer, then read the
 * entries.
 */
#include "platform/AnalyticsSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/serialization/Json.h"
#include "platform/java/JavaClasses.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

using engine::JavaClass;
using engine::JavaException;
using engine::JavaObject;
using engine::JavaProxy;

class AnalyticsSuiteTest : public testing::PlatformFixture {
protected:
    // Reads the analytics file back as one JSON document per line. A line that does not parse
    // fails the test but is left out of the result, so the indexes used by a caller count parsed
    // lines only.
    std::vector<engine::JsonNode> FileLines() {
        std::vector<engine::JsonNode> lines;
        std::ifstream in(root_ / LocalAnalyticsSuite::AnalyticsFileName);
        std::string line;
        while (std::getline(in, line)) {
            auto parsed = engine::Json::Parse(line);
            EXPECT_TRUE(parsed.ok()) << line;
            if (parsed.ok()) lines.push_back(parsed.value());
        }
        return lines;
    }
};

TEST_F(AnalyticsSuiteTest, EventsAndUserPropertiesAreAppendedAsJsonLines) {
    // The result is not used; the call is made so that the platform exists before its Java classes
    // are looked up.
    P();
    JavaClass analytics("com.vandrel.sdk.firebase.core.Analytics");
    JavaObject bundle = JavaObject::New("android.os.Bundle");
    bundle.Call("putInt", "level", 3);
    bundle.Call("putFloat", "revenue", 0.25f);
    bundle.Call("putString", "placement", "Revive");
    analytics.CallStatic("logEvent", "ad_video", bundle);
    // An event may be sent without a bundle; its params are then written as an empty object, not
    // left out.
    analytics.CallStatic("logEvent", "First_Load");
    analytics.CallStatic("setUserProperty", "ad_network", "organic");

    const auto lines = FileLines();
    // The checks below index up to lines[2], so a wrong count has to stop the test here.
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        ASSERT_TRUE(line.contains("time") && line.contains("name") && line.contains("params"));
        // A trailing Z marks the time as UTC in ISO 8601 notation.
        EXPECT_EQ(line["time"].get<std::string>().back(), 'Z');
    }
    EXPECT_EQ(lines[0]["name"], "ad_video");
    // The number kind must survive the trip: putInt gives a JSON integer and putFloat a JSON
    // float.
    EXPECT_TRUE(lines[0]["params"]["level"].is_number_integer());
    EXPECT_TRUE(lines[0]["params"]["revenue"].is_number_float());
    EXPECT_EQ(lines[0]["params"]["placement"], "Revive");
    EXPECT_EQ(lines[1]["name"], "First_Load");
    EXPECT_TRUE(lines[1]["params"].empty());
    // A user property shares the file with the events. It is written under the fixed name
    // user_property, with the property's own name and value inside params.
    EXPECT_EQ(lines[2]["name"], "user_property");
    EXPECT_EQ(lines[2]["params"]["name"], "ad_network");
    EXPECT_EQ(lines[2]["params"]["value"], "organic");
    EXPECT_EQ(P().analytics().UserProperties().at("ad_network"), "organic");

    // The bundle tells which put each value came through.
    const auto puts = bundle.As<JavaBundle>()->puts();
    // Puts are listed in call order, so index 1 is the putFloat made for revenue.
    ASSERT_EQ(puts.size(), 3u);
    EXPECT_EQ(puts[1].method, "putFloat");
}

TEST_F(AnalyticsSuiteTest, AppInstanceIdComesThroughTheListenerLaterAndIsLoggedMasked) {
    const std::string id = "feedc0de1234567890abcdef99887766";
    Make(engine::JsonNode::parse(R"({"analytics": {"appInstanceId": "feedc0de1234567890abcdef99887766",
                                                   "appInstanceIdDelaySeconds": 0.3}})"));
    auto listener = std::make_shared<JavaProxy>("com.vandrel.sdk.firebase.core.EngineProxyListener");
    std::string received;
    // Starts as true so that the false expected below can only come from the handler. It is atomic
    // because the handler runs on another thread.
    std::atomic<bool> onMainThread{true};
    listener->Handle("AppInstanceIdReceived", [&](std::string value) {
        received = value;
        onMainThread = engine::MainThread::IsCurrent();
    });
    engine::LogCapture capture;
    JavaObject wrapper = JavaClass("com.vandrel.sdk.firebase.core.Analytics").CallStatic<JavaObject>("getInstance");
    // The listener is set on the wrapper first, since getAppInstanceId takes none and the
    // identifier comes back only through the listener.
    wrapper.Call("setEngineProxyListener", listener);
    wrapper.Call("getAppInstanceId");
    // 0.2 of the configured 0.3 seconds have passed here, so nothing may have arrived; the next
    // 0.1 completes the delay.
    Advance(0.2);
    EXPECT_TRUE(received.empty());
    Advance(0.1);
    EXPECT_EQ(received, id);
    EXPECT_FALSE(onMainThread);  // a Java thread, as configured in the packaged settings
    EXPECT_TRUE(capture.Contains("****7766"));
    EXPECT_FALSE(capture.Contains(id));
}

// Keys keep the type they were set with: text, integer, float or boolean. An array is not an
// accepted value and raises a JavaException.
TEST_F(AnalyticsSuiteTest, CrashReportKeysAreKeptAndLogged) {
    P();
    JavaClass crashlytics("com.vandrel.sdk.firebase.FCrashlytics");
    engine::LogCapture capture;
    crashlytics.CallStatic("setCustomKey", "sdk_version", "3.2.1");
    crashlytics.CallStatic("setCustomKey", "build", 42);
    crashlytics.CallStatic("setCustomKey", "ratio", 0.5f);
    crashlytics.CallStatic("setCustomKey", "tester", true);
    crashlytics.CallStatic("logException", JavaObject::New("java.lang.Exception", "boom"));
    crashlytics.CallStatic("setCrashlyticsCollectionEnabled", false);

    const auto keys = P().analytics().CustomKeys();
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(keys.at("sdk_version"), "3.2.1");
    EXPECT_EQ(keys.at("build"), 42);
    EXPECT_TRUE(keys.at("ratio").is_number_float());
    EXPECT_EQ(keys.at("tester"), true);
    EXPECT_TRUE(capture.Contains("sdk_version = \"3.2.1\""));
    // A handled exception is kept as its Java class name, a colon and its message.
    EXPECT_EQ(P().analytics().HandledExceptions(), (std::vector<std::string>{"java.lang.Exception: boom"}));
    // The optional tells collection switched off by a call apart from a switch that was never
    // touched.
    EXPECT_EQ(P().analytics().CrashCollectionEnabled(), std::optional<bool>(false));

    EXPECT_THROW(crashlytics.CallStatic("setCustomKey", "list", engine::JavaStringArray{"a"}), JavaException);
}

// ---- Remote configuration, as the publisher's wrapper drives it ------------------------------

class RemoteConfigTest : public testing::PlatformFixture {
protected:
    // Builds the platform from the overrides first, then fetches the wrapper and attaches the
    // listener, so no answer can come before there is someone to hear it. Tests call this before
    // using wrapper.
    void Start(const engine::JsonNode& overrides = engine::JsonNode::object()) {
        Make(overrides);
        listener = std::make_shared<JavaProxy>("com.mirelo.firebase.remoteconfig.engineproxy.EngineProxyListener");
        for (const char* method : {"InitializeSucceeded", "FetchSucceeded", "FetchFailed"}) {
            // The method pointer is captured by value and points to a string literal, which lives
            // for the whole program. The handler also uses this fixture's mutex and calls, so it
            // must not run after the fixture is gone.
            listener->Handle(method, [this, method] {
                std::lock_guard lock(mutex);
                calls.push_back(method);
            });
        }
        wrapper = JavaClass("com.mirelo.firebase.remoteconfig.FirebaseRemoteConfigWrapper").CallStatic<JavaObject>("getInstance");
        wrapper.Call("setEngineProxyListener", listener);
    }

    // Returns a copy made under the lock, so a test can compare it while later answers are still
    // being added.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex);
        return calls;
    }

    // Walks the Java list by size and get, reading key and value as fields of each entry. Every
    // value is text. The first call throws if the wrapper refuses to hand out its entries, as it
    // does after a reinitialisation during a fetch.
    std::map<std::string, std::string> Entries() {
        std::map<std::string, std::string> entries;
        JavaObject list = wrapper.Call<JavaObject>("getConfigEntries");
        const int size = list.Call<int>("size");
        for (int i = 0; i < size; ++i) {
            JavaObject entry = list.Call<JavaObject>("get", i);
            entries[entry.Get<std::string>("key")] = entry.Get<std::string>("value");
        }
        return entries;
    }

    std::shared_ptr<JavaProxy> listener;
    JavaObject wrapper;
    std::mutex mutex;
    // Names of the listener methods called so far, in order of arrival; guarded by mutex.
    std::vector<std::string> calls;
};

TEST_F(RemoteConfigTest, FetchGivesPackagedValuesWithTheDataFolderOverridesAfterTheDelay) {
    // One value is text, one a number and one a boolean, to show that all of them come out as
    // strings: 5 becomes "5" and false becomes "false".
    WriteDataFile("remote-config.json", R"({"USE_EASY_MODE": "true", "EXTRA_KEY": 5, "FLAG": false})");
    Start(engine::JsonNode::parse(R"({"remoteConfig": {"initializeDelaySeconds": 0.1, "fetchDelaySeconds": 0.5}})"));
    // The interval is passed explicitly as a 64-bit integer, the type in which it is read back
    // below.
    wrapper.Call("initialize", std::int64_t{3600});
    EXPECT_TRUE(Calls().empty());
    Advance(0.1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InitializeSucceeded"}));
    EXPECT_EQ(P().analytics().MinimumFetchIntervalSeconds(), std::optional<std::int64_t>(3600));

    wrapper.Call("fetch");
    Advance(0.4);
    // Only the initialisation has answered: 0.4 seconds is less than the fetch delay of 0.5.
    EXPECT_EQ(Calls().size(), 1u);
    Advance(0.1);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InitializeSucceeded", "FetchSucceeded"}));
    const auto entries = Entries();
    EXPECT_EQ(entries.at("USE_EASY_MODE"), "true");
    EXPECT_EQ(entries.at("EXTRA_KEY"), "5");
    EXPECT_EQ(entries.at("FLAG"), "false");
    // This key and the next are absent from the data folder's file, so they show that the file
    // adds to the packaged values instead of replacing the whole set.
    EXPECT_EQ(entries.at("MIN_RV_REVIVE_LEVEL"), "1");
    EXPECT_EQ(entries.at("SATS_GIFT_ATTEMPT_FREQUENCY"), "3");
}

TEST_F(RemoteConfigTest, ScriptedFailureAnswersFetchFailed) {
    Start(engine::JsonNode::parse(R"({"remoteConfig": {"fetchFails": true}})"));
    wrapper.Call("initialize", std::int64_t{3600});
    // The fetch is requested without waiting for the initialisation to answer; the answers still
    // arrive in that order.
    wrapper.Call("fetch");
    Advance(1.0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"InitializeSucceeded", "FetchFailed"}));
    EXPECT_TRUE(Entries().empty());

    // The failure can be switched off while the platform runs. The same wrapper then fetches again
    // without a new initialisation, and a value set here is part of that fetch.
    P().analytics().SetFetchFails(false);
    P().analytics().SetRemoteValue("SHOW_WALLET_LOGIN", "true");
    wrapper.Call("fetch");
    Advance(1.0);
    EXPECT_EQ(Calls().back(), "FetchSucceeded");
    EXPECT_EQ(Entries().at("SHOW_WALLET_LOGIN"), "true");
}

// The second initialise falls between a fetch and its answer. The fetch still reports success, but
// its entries can no longer be read, so FetchSucceeded alone does not guarantee a readable result.
TEST_F(RemoteConfigTest, ReadingAfterAReinitialisationDuringTheFetchThrows) {
    Start();
    wrapper.Call("initialize", std::int64_t{3600});
    wrapper.Call("fetch");
    wrapper.Call("initialize", std::int64_t{3600});
    Advance(1.0);
    ASSERT_EQ(Calls().back(), "FetchSucceeded");
    // Written as try and catch because the Java type of the exception matters, not just that one
    // was thrown.
    try {
        wrapper.Call<JavaObject>("getConfigEntries");
        ADD_FAILURE() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_EQ(e.javaType(), "java.lang.IllegalStateException");
    }
    // The fetch of the new initialisation reads normally.
    wrapper.Call("fetch");
    Advance(1.0);
    EXPECT_FALSE(Entries().empty());
}

}  // namespace
}  // namespace platform
