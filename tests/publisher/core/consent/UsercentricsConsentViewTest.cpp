#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/core/MainThread.h"
#include "engine/log/Debug.h"
#include "publisher/core/consent/ConsentService.h"
#include "publisher/core/consent/UsercentricsConsentView.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo {
namespace {

constexpr const char* LegalView = R"("consent": {"consentTypeViewConfigurations": [
    {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView",
     "askForConsentAutomatically": true}]},
    "usercentrics": {"popupLayout": "CenterPopup", "shouldPauseEngine": false, "forcePopupDisplay": false})";

constexpr const char* BothViewsAskedOnDemand = R"("consent": {"consentTypeViewConfigurations": [
    {"consentType": "Legal", "consentViewTypeName": "Mirelo.UsercentricsConsentView"},
    {"consentType": "AdvertisingIdentifier", "consentViewTypeName": "Mirelo.AdvertisingIdentifierConsentView"}]})";

// The one service the stand-in asks about in its dialog (set up by the fixture).
constexpr const char* AskedService = "asked-service";

struct Recorded {
    std::vector<std::string> statuses;  // "<type>:<id>:<status>"
    std::vector<std::string> failures;
    bool allOnMainThread = true;

    void Attach(IConsentService& service) {
        service.ConsentStatusChanged().Add(
            [this](ConsentType type, const std::string& id, ConsentStatus status) {
                allOnMainThread = allOnMainThread && engine::MainThread::IsCurrent();
                statuses.push_back(ToString(type) + ":" + id + ":" + ToString(status));
            });
        service.AskForConsentFailed().Add([this](const std::string& error) { failures.push_back(error); });
    }
};

class UsercentricsConsentViewTest : public Testing::CoreServicesFixture {
protected:
    void SetUp() override { Stand().consent().SetAnswer(AskedService, platform::ConsentAnswer::Ask); }
    IConsentService& Service() {
        IConsentService* service = Core::GetService<IConsentService>();
        EXPECT_NE(service, nullptr);
        return *service;
    }
};

// The start shows the platform's first layer with the configured layout; the dialog's answers
// and the platform's stored ones come back (on the platform's thread) as Legal consents per
// template id, applied on the main thread.
TEST_F(UsercentricsConsentViewTest, TheStartShowsTheFirstLayerAndAppliesTheAnswersAsLegalConsents) {
    engine::LogCapture log;
    Stand().consent().SetAnswer("granted-service", platform::ConsentAnswer::Granted);
    Stand().consent().SetAnswer("denied-service", platform::ConsentAnswer::Denied);
    StartCore(ConfigWith(LegalView));
    Recorded recorded;
    recorded.Attach(Service());

    ASSERT_TRUE(Stand().consent().IsDialogOpen());
    EXPECT_EQ(Stand().consent().DialogServices(), (std::vector<std::string>{AskedService}));
    EXPECT_EQ(log.Count(engine::LogType::Log, "first layer (pause engine off, layout 3, forced no)"), 1);
    EXPECT_TRUE(Service().DidAskForConsent(ConsentType::Legal));

    // Nothing arrives while the player has not answered.
    Advance(1.0);
    EXPECT_TRUE(recorded.statuses.empty());

    ASSERT_TRUE(Stand().consent().AnswerDialog(false));
    Advance(0.1);
    EXPECT_TRUE(recorded.statuses.empty());  // the reply is still under way
    Advance(0.2);
    EXPECT_EQ(recorded.statuses,
              (std::vector<std::string>{std::string("Legal:") + AskedService + ":Denied",
                                        "Legal:granted-service:Granted", "Legal:denied-service:Denied"}));
    EXPECT_TRUE(recorded.allOnMainThread);
    EXPECT_TRUE(recorded.failures.empty());
    EXPECT_EQ(Service().GetConsentStatus("granted-service"), ConsentStatus::Granted);
    EXPECT_EQ(Service().GetConsentStatus(AskedService), ConsentStatus::Denied);

    // Asked again once every service is answered, the platform answers at once without a dialog.
    engine::Task<ConsentViewResult> again = Service().AskForConsentAsync(ConsentType::Legal);
    EXPECT_FALSE(Stand().consent().IsDialogOpen());
    Advance(0.3);
    ASSERT_TRUE(again.IsCompletedSuccessfully());
    EXPECT_FALSE(again.Result().HasError());
    EXPECT_EQ(again.Result().Consents().size(), 3u);
    EXPECT_EQ(Stand().consent().dialogsShown(), 1);
}

// Consent management opens the settings page over every service; its answers replace the
// earlier ones.
TEST_F(UsercentricsConsentViewTest, ConsentManagementOpensTheSettingsPageAndAppliesItsAnswers) {
    Stand().consent().SetAnswer(AskedService, platform::ConsentAnswer::Denied);
    Stand().consent().SetAnswer("other", platform::ConsentAnswer::Granted);
    StartCore(ConfigWith(LegalView));
    Advance(0.3);
    ASSERT_EQ(Service().GetConsentStatus(AskedService), ConsentStatus::Denied);
    Recorded recorded;
    recorded.Attach(Service());

    engine::Task<ConsentViewResult> management = Service().OpenConsentManagementAsync();
    ASSERT_TRUE(Stand().consent().IsDialogOpen());
    EXPECT_EQ(Stand().consent().DialogServices(), (std::vector<std::string>{AskedService, "other"}));
    ASSERT_TRUE(Stand().consent().AnswerDialog({{"other", false}}, true));
    Advance(0.3);

    ASSERT_TRUE(management.IsCompletedSuccessfully());
    EXPECT_EQ(management.Result().Consents(),
              (std::vector<Consent>{Consent(ConsentType::Legal, AskedService, ConsentStatus::Granted),
                                    Consent(ConsentType::Legal, "other", ConsentStatus::Denied)}));
    EXPECT_EQ(recorded.statuses, (std::vector<std::string>{std::string("Legal:") + AskedService + ":Granted",
                                                           "Legal:other:Denied"}));
    EXPECT_EQ(Service().GetConsentStatus("other"), ConsentStatus::Denied);
}

// A platform that answers with a failure: the request reports the error (the failure event and
// the combined result), applies nothing for legal consent and still asks the next view.
TEST_F(UsercentricsConsentViewTest, APlatformFailureIsReportedAndTheOtherViewIsStillAsked) {
    engine::LogCapture log;
    Stand().consent().SetFailure("settings could not be loaded");
    StartCore(ConfigWith(BothViewsAskedOnDemand));
    Recorded recorded;
    recorded.Attach(Service());

    engine::Task<ConsentViewResult> request = Service().AskForConsentAsync(ConsentType::All);
    Advance(0.3);
    Advance(0.3);
    ASSERT_TRUE(request.IsCompletedSuccessfully());
    EXPECT_EQ(request.Result().Error(), "Error while showing consents in at least one consent view.");
    EXPECT_EQ(request.Result().ConsentErrors(),
              (std::map<ConsentType, std::string>{{ConsentType::Legal, "settings could not be loaded"}}));
    EXPECT_EQ(recorded.failures, (std::vector<std::string>{"settings could not be loaded"}));
    EXPECT_EQ(recorded.statuses, (std::vector<std::string>{"AdvertisingIdentifier::Granted"}));
    EXPECT_EQ(
        log.Count(
            engine::LogType::Error,
            "AndroidUsercentricsNativeProxy::OnResponseFailed Error message: settings could not be loaded"),
        1);

    engine::Task<ConsentViewResult> management = Service().OpenConsentManagementAsync();
    Advance(0.3);
    ASSERT_TRUE(management.IsCompletedSuccessfully());
    EXPECT_EQ(management.Result().Error(), "settings could not be loaded");
    EXPECT_EQ(recorded.statuses.size(), 1u);
}

// A second request on one view while its dialog is pending is refused at once with an empty
// result; once the dialog has answered, the view can show again.
TEST_F(UsercentricsConsentViewTest, AViewShowsOneDialogAtATime) {
    engine::LogCapture log;
    UsercentricsConsentView view;
    engine::Task<ConsentViewResult> first = view.Show();
    engine::Task<ConsentViewResult> second = view.Show();
    engine::Task<ConsentViewResult> management = view.ShowLegalConsentManagement();

    for (const auto* refused : {&second, &management}) {
        ASSERT_TRUE(refused->IsCompletedSuccessfully());
        EXPECT_FALSE(refused->Result().HasError());
        EXPECT_TRUE(refused->Result().Consents().empty());
    }
    EXPECT_EQ(log.Count(engine::LogType::Error, "unable to show consent view, this instance is already busy"),
              1);
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "unable to show consent management view, this instance is already busy"),
              1);
    EXPECT_FALSE(first.IsCompleted());

    ASSERT_TRUE(Stand().consent().AnswerDialog(true));
    Advance(0.3);
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    EXPECT_EQ(first.Result().Consents(),
              (std::vector<Consent>{Consent(ConsentType::Legal, AskedService, ConsentStatus::Granted)}));

    engine::Task<ConsentViewResult> third = view.Show();
    Advance(0.3);
    ASSERT_TRUE(third.IsCompletedSuccessfully());
    EXPECT_EQ(third.Result().Consents().size(), 1u);
}

// ---- Platforms that answer oddly, behind a fake Java class ------------------------------------

// The platform object: both layers answer at once, on the calling thread, with one callback.
class FakeUsercentrics final : public engine::JavaInstance {
public:
    FakeUsercentrics(std::string callback, std::string argument)
        : engine::JavaInstance(AndroidUsercentricsNativeProxy::JavaProxyClassName) {
        Method("showFirstLayerIfNeeded",
               [callback, argument](engine::JavaProxyPtr listener, bool, std::int32_t, bool) {
                   listener->Invoke(callback, argument);
               });
        Method("showSecondLayer", [callback, argument](engine::JavaProxyPtr listener, bool) {
            listener->Invoke(callback, argument);
        });
    }
};

// The class: getInstance gives the object above, or null when there is none.
class FakeUsercentricsClass final : public engine::JavaInstance {
public:
    explicit FakeUsercentricsClass(std::shared_ptr<engine::JavaInstance> platform)
        : engine::JavaInstance(AndroidUsercentricsNativeProxy::JavaProxyClassName) {
        Method("getInstance", [platform] { return engine::JavaObject(platform); });
    }
};

struct OddPlatformCase {
    const char* name;
    bool platformPresent;
    const char* callback;
    const char* argument;
    // The result's error, or null for a successful result without consents.
    const char* error;
};

void PrintTo(const OddPlatformCase& odd, std::ostream* out) {
    *out << odd.name;
}

class UsercentricsOddPlatformTest : public UsercentricsConsentViewTest,
                                    public ::testing::WithParamInterface<OddPlatformCase> {};

// Whatever the platform does, both layers complete (never throw) with an error or a result.
TEST_P(UsercentricsOddPlatformTest, BothLayersCompleteWithTheExpectedResult) {
    const OddPlatformCase& odd = GetParam();
    engine::LogCapture log;
    std::shared_ptr<engine::JavaInstance> platform;
    if (odd.platformPresent) platform = std::make_shared<FakeUsercentrics>(odd.callback, odd.argument);
    engine::ScopedJavaClass fake(AndroidUsercentricsNativeProxy::JavaProxyClassName,
                                 [platform] { return std::make_shared<FakeUsercentricsClass>(platform); });

    UsercentricsConsentView view;
    for (engine::Task<ConsentViewResult> task : {view.Show(), view.ShowLegalConsentManagement()}) {
        ASSERT_TRUE(task.IsCompletedSuccessfully());
        const ConsentViewResult& result = task.Result();
        if (odd.error) {
            EXPECT_NE(result.Error().find(odd.error), std::string::npos) << result.Error();
        } else {
            EXPECT_FALSE(result.HasError()) << result.Error();
        }
        EXPECT_TRUE(result.Consents().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsercentricsOddPlatformTest,
    ::testing::Values(OddPlatformCase{"EmptyConsentList", true, "ResponseReceived",
                                      R"({"consents": [], "shouldCollectConsent": false})", nullptr},
                      OddPlatformCase{"UnreadableReply", true, "ResponseReceived", "Internal error 500",
                                      "Unable to read the consent platform's reply."},
                      OddPlatformCase{"FailureReply", true, "ResponseFailed", "no network", "no network"},
                      OddPlatformCase{"NoPlatformObject", false, "", "", "java.lang.NullPointerException"}),
    [](const ::testing::TestParamInfo<OddPlatformCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Mirelo
