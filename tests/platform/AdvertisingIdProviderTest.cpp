/*
 * Checks how the advertising identifier reaches a Java listener, first as configured in the
 * settings and then as scripted on the running platform. A test passes a proxy to the static fetch
 * call, moves the fixture's clock with Advance and reads what the proxy stored in a Received. The
 * delay, the answer, the thread of the callback and the masking in the log are all observed this
 * way.
 */
#include "platform/AdvertisingIdProvider.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

using engine::JavaClass;
using engine::JavaException;
using engine::JavaProxy;

using AdvertisingIdProviderTest = testing::PlatformFixture;

// What the listener heard. The flag onMainThread starts as true, so finding it false shows that a
// callback ran and overwrote it.
struct Received {
    std::mutex mutex;
    int count = 0;
    bool limited = false;
    std::string id;
    std::string error;
    bool onMainThread = true;
};

// The handler keeps a reference to received, so that object has to outlive any reply still to
// come. The lock is there because the reply can arrive on another thread.
std::shared_ptr<JavaProxy> Listener(Received& received) {
    auto listener = std::make_shared<JavaProxy>("com.mirelo.gaid.engineproxy.EngineProxyListener");
    listener->Handle("AdvertisingIdInfoReceived", [&received](bool limited, std::string id, std::string error) {
        std::lock_guard lock(received.mutex);
        ++received.count;
        received.limited = limited;
        received.id = id;
        received.error = error;
        received.onMainThread = engine::MainThread::IsCurrent();
    });
    return listener;
}

TEST_F(AdvertisingIdProviderTest, AnswersTheConfiguredIdentifierLaterOnAJavaThread) {
    const std::string id = "aaaabbbb-cccc-dddd-eeee-ffff00001234";
    Make(engine::JsonNode::parse(R"({"advertisingId": {"id": "aaaabbbb-cccc-dddd-eeee-ffff00001234",
                                     "limitAdTracking": true, "replyDelaySeconds": 0.1}})"));
    Received received;
    engine::LogCapture capture;
    JavaClass("com.mirelo.gaid.GoogleAdvertisingId").CallStatic("fetchAdvertisingIdInfo", Listener(received));
    // The fetch call itself must not answer; the reply is due only after 0.1 seconds.
    EXPECT_EQ(received.count, 0);
    Advance(0.1);
    EXPECT_EQ(received.count, 1);
    EXPECT_TRUE(received.limited);
    EXPECT_EQ(received.id, id);
    EXPECT_TRUE(received.error.empty());
    EXPECT_FALSE(received.onMainThread);
    // The identifier is never written to the log in the clear.
    for (const auto& entry : capture.Entries()) EXPECT_EQ(entry.message.find(id), std::string::npos) << entry.message;
    // Only the last four characters of the identifier appear in the log.
    EXPECT_TRUE(capture.Contains("****1234"));
}

TEST_F(AdvertisingIdProviderTest, ScriptedAnswerDelayAndThread) {
    // The fields are the limit flag, the identifier and the error text, in that order.
    P().advertisingId().SetAnswer({false, "other-id-0000000000", "service unavailable"});
    P().advertisingId().SetReplyDelay(2.0);
    P().advertisingId().SetCallbackThread(CallbackThread::Main);
    Received received;
    JavaClass("com.mirelo.gaid.GoogleAdvertisingId").CallStatic("fetchAdvertisingIdInfo", Listener(received));
    // 1.9 seconds is just short of the scripted 2.0, and the next 0.1 reaches it.
    Advance(1.9);
    EXPECT_EQ(received.count, 0);
    Advance(0.1);
    EXPECT_EQ(received.count, 1);
    EXPECT_TRUE(received.onMainThread);
    EXPECT_FALSE(received.limited);
    EXPECT_EQ(received.error, "service unavailable");
    EXPECT_EQ(P().advertisingId().fetchCount(), 1);

    // A null listener is refused at the call with an exception rather than by a later reply.
    EXPECT_THROW(JavaClass("com.mirelo.gaid.GoogleAdvertisingId").CallStatic("fetchAdvertisingIdInfo", nullptr),
                 JavaException);
}

}  // namespace
}  // namespace platform
