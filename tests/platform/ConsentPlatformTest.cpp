/*
 * Checks the consent wrapper from request to reply. Each service is configured as granted, denied
 * or ask; a request either replies after a short delay with the status of every service, or opens
 * a dialog and holds its reply until the test answers it through the platform object. Replies
 * arrive at the listener and are collected as pairs of kind and text. Answers are remembered
 * within a test, so the order of requests matters.
 */
#include "platform/ConsentPlatform.h"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/device/JavaBridge.h"
#include "engine/serialization/Json.h"
#include "platform/PlatformSettings.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

using engine::JavaClass;
using engine::JavaObject;
using engine::JavaProxy;

// The wrapper as the consent view calls it, with a listener that records the replies.
class ConsentPlatformTest : public testing::PlatformFixture {
protected:
    // Takes the services as JSON text that maps template identifiers to answers. The extra
    // settings are merged in before the platform is made, and the wrapper is fetched only
    // afterwards.
    void Start(const char* services, const engine::JsonNode& extra = engine::JsonNode::object()) {
        engine::JsonNode overrides = engine::JsonNode::object();
        overrides["consent"]["services"] = engine::JsonNode::parse(services);
        PlatformSettings::Merge(overrides, extra);
        Make(overrides);
        listener = std::make_shared<JavaProxy>("com.mirelo.privacy.usercentrics.engineproxy.EngineProxyListener");
        listener->Handle("ResponseReceived", [this](std::string json) { Record("ok", json); });
        listener->Handle("ResponseFailed", [this](std::string error) { Record("failed", error); });
        usercentrics = JavaClass("com.mirelo.privacy.usercentrics.CoreUsercentrics").CallStatic<JavaObject>("getInstance");
    }

    // Opens a dialog only while some service still waits for an answer; otherwise the reply comes
    // after the delay without one.
    void ShowFirstLayer(bool force = false) { usercentrics.Call("showFirstLayerIfNeeded", listener, true, 0, force); }

    // Both handlers end here. The lock lets a reply arrive on another thread while a test reads
    // its copy through Replies.
    void Record(const char* kind, const std::string& text) {
        std::lock_guard lock(mutex);
        replies.emplace_back(kind, text);
    }

    std::vector<std::pair<std::string, std::string>> Replies() {
        std::lock_guard lock(mutex);
        return replies;
    }

    std::shared_ptr<JavaProxy> listener;
    JavaObject usercentrics;
    std::mutex mutex;
    std::vector<std::pair<std::string, std::string>> replies;
};

TEST_F(ConsentPlatformTest, ConfiguredAnswersComeBackWithoutADialog) {
    // The packaged settings name the mediation's and the social network's templates too:
    // answered here as well.
    Start(R"({"42vRvlulK96R-F": "granted", "4aewwI226": "granted", "ocv9HNX_g": "granted", "svc-ads": "denied"})");
    ShowFirstLayer();
    EXPECT_FALSE(P().consent().IsDialogOpen());
    EXPECT_TRUE(Replies().empty());  // not before the reply delay
    Advance(0.2);
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].first, "ok");
    // Compared as exact text, so the order of the services, the field names and the spacing are
    // all part of what is checked. Since no service is set to ask, shouldCollectConsent is false.
    EXPECT_EQ(Replies()[0].second,
              R"({"consents":[{"templateId":"42vRvlulK96R-F","status":true},{"templateId":"4aewwI226","status":true},)"
              R"({"templateId":"ocv9HNX_g","status":true},{"templateId":"svc-ads","status":false}],)"
              R"("shouldCollectConsent":false})");
}

TEST_F(ConsentPlatformTest, AskedServicesWaitForThePlayersAnswerAndAreRemembered) {
    Start(R"({"42vRvlulK96R-F": "ask", "4aewwI226": "granted", "ocv9HNX_g": "granted", "svc-ads": "granted"})");
    ShowFirstLayer();
    ASSERT_TRUE(P().consent().IsDialogOpen());
    // Only the service set to ask is put to the player; the other three already have their
    // answers.
    EXPECT_EQ(P().consent().DialogServices(), (std::vector<std::string>{"42vRvlulK96R-F"}));
    // No delay runs while the dialog is open, so even five seconds bring no reply.
    Advance(5.0);
    EXPECT_TRUE(Replies().empty());

    // Refuses what the dialog asked, and only now does the reply delay begin.
    ASSERT_TRUE(P().consent().AnswerDialog(false));
    Advance(0.2);
    ASSERT_EQ(Replies().size(), 1u);
    const auto reply = engine::JsonNode::parse(Replies()[0].second);
    // Index 0 is the refused service, while index 1 keeps its configured grant.
    EXPECT_EQ(reply["consents"][0]["status"], false);
    EXPECT_EQ(reply["consents"][1]["status"], true);
    EXPECT_EQ(reply["shouldCollectConsent"], true);

    // Once answered, the first layer is no longer needed; the settings page always opens.
    ShowFirstLayer();
    EXPECT_FALSE(P().consent().IsDialogOpen());
    usercentrics.Call("showSecondLayer", listener, true);
    ASSERT_TRUE(P().consent().IsDialogOpen());
    // The settings page lists all four services, not just those set to ask.
    EXPECT_EQ(P().consent().DialogServices().size(), 4u);
    // Names one service and gives true for the rest. The first service, refused earlier, therefore
    // becomes granted, as the statuses below show.
    ASSERT_TRUE(P().consent().AnswerDialog({{"svc-ads", false}}, true));
    Advance(0.2);
    // Three requests, three replies: the answered dialog, the first layer that needed no dialog,
    // and the settings page, which is at index 2. Only two of them opened a dialog.
    ASSERT_EQ(Replies().size(), 3u);
    const auto changed = engine::JsonNode::parse(Replies()[2].second);
    EXPECT_EQ(changed["consents"][0]["status"], true);
    EXPECT_EQ(changed["consents"][1]["status"], true);
    EXPECT_EQ(changed["consents"][2]["status"], true);
    EXPECT_EQ(changed["consents"][3]["status"], false);
    EXPECT_EQ(P().consent().dialogsShown(), 2);
}

// The failure goes ahead of the dialog: although a service is set to ask, both layers reply with
// the error and nothing opens. Answering without an open dialog returns false.
TEST_F(ConsentPlatformTest, ConfiguredFailureAnswersEveryRequestWithTheError) {
    Start(R"({"42vRvlulK96R-F": "ask"})", engine::JsonNode::parse(R"({"consent": {"failWith": "no network"}})"));
    ShowFirstLayer();
    usercentrics.Call("showSecondLayer", listener, false);
    Advance(0.2);
    EXPECT_EQ(Replies(), (std::vector<std::pair<std::string, std::string>>{{"failed", "no network"}, {"failed", "no network"}}));
    EXPECT_FALSE(P().consent().IsDialogOpen());
    EXPECT_FALSE(P().consent().AnswerDialog(true));
}

}  // namespace
}  // namespace platform
