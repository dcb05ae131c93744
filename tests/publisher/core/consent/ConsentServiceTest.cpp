#include "publisher/core/consent/ConsentService.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/types/Types.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace ConsentTests {

using Mirelo::Consent;
using Mirelo::ConsentStatus;
using Mirelo::ConsentType;
using Mirelo::ConsentViewResult;

// A legal consent dialog whose answers the test gives: every shown view waits on one shared
// completion source, replaced after each answer.
struct Script {
    // Holds a value only between Next and the matching Answer. A second Next before that would
    // replace the source and leave the first task with no way to be answered from here, so only
    // one view may wait at a time.
    static inline std::optional<engine::TaskCompletionSource<ConsentViewResult>> pending;
    static inline int shown = 0;
    static inline int managementShown = 0;
    static engine::Task<ConsentViewResult> Next() {
        pending.emplace();
        return pending->GetTask();
    }
    // Needs a view that is waiting: with `pending` empty, the dereference below is undefined
    // behaviour. Check that the dialog was shown before calling it.
    static void Answer(ConsentViewResult result) {
        // The source is moved out and `pending` cleared before the result is set, because
        // SetResult can run the waiting code at once. If that code shows the view again, Next
        // stores a fresh source, which a later reset would wipe out.
        auto source = std::move(*pending);
        pending.reset();
        source.SetResult(std::move(result));
    }
    static void Reset() {
        pending.reset();
        shown = managementShown = 0;
    }
};

class ScriptedLegalView : public Mirelo::IConsentView {
public:
    // Claiming Legal alone matters to the failure cases: the one that also names this view for
    // AdvertisingIdentifier relies on the mismatch.
    ConsentType SupportedConsentTypes() const override { return ConsentType::Legal; }
    engine::Task<ConsentViewResult> Show() override {
        ++Script::shown;
        return Script::Next();
    }
    engine::Task<ConsentViewResult> ShowLegalConsentManagement() override {
        ++Script::managementShown;
        return Script::Next();
    }
};

}  // namespace ConsentTests

// Makes the class findable by the text name in the configurations, where
// "ConsentTests.ScriptedLegalView" has a dot in place of the C++ scope marks. Renaming the class
// or its namespace means changing those strings too.
ENGINE_REGISTER(ConsentTests::ScriptedLegalView, Mirelo::IConsentView);

namespace Mirelo {
namespace {

using ConsentTests::Script;

// AdvertisingIdentifier is listed first on purpose: a service that simply followed the configured
// order would fetch the advertising id before showing the legal view, and the first test would
// fail. The text has no outer braces because ConfigWith inserts it into a larger object.
constexpr const char* BothViews = R"("consent": {"consentTypeViewConfigurations": [
    {"consentType": "AdvertisingIdentifier", "consentViewTypeName": "Mirelo.AdvertisingIdentifierConsentView",
     "askForConsentAutomatically": true},
    {"consentType": "Legal", "consentViewTypeName": "ConsentTests.ScriptedLegalView",
     "askForConsentAutomatically": true}]})";

struct Recorded {
    std::vector<ConsentType> changed;
    std::vector<std::string> statuses;  // "<type>:<id>:<status>"
    std::vector<std::string> failures;

    // Call after StartCore, since the service comes from the running core. Events raised earlier
    // are not recorded, which tests use to leave out the start's own. The handlers capture `this`,
    // so the recorder must not be copied or moved afterwards.
    void Attach(IConsentService& service) {
        service.ConsentChanged().Add([this](ConsentType type) { changed.push_back(type); });
        service.ConsentStatusChanged().Add([this](ConsentType type, const std::string& id, ConsentStatus status) {
            // A consent without a service identifier leaves the middle part empty, giving two
            // colons in a row as in "AdvertisingIdentifier::Granted".
            statuses.push_back(ToString(type) + ":" + id + ":" + ToString(status));
        });
        service.AskForConsentFailed().Add([this](const std::string& error) { failures.push_back(error); });
    }
};

class ConsentServiceTest : public Testing::CoreServicesFixture {
protected:
    void SetUp() override { Script::Reset(); }
    // The core is stopped first, so a source that was never answered stays alive until the
    // services waiting on it have been shut down.
    void TearDown() override {
        Testing::CoreServicesFixture::TearDown();
        Script::Reset();
    }
    IConsentService& Service() {
        IConsentService* service = Core::GetService<IConsentService>();
        // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros return without a value and
        // so do not compile in a function that returns a reference.
        EXPECT_NE(service, nullptr);
        return *service;
    }
};

// The start asks for both automatic types, the legal view first whatever the configured order;
// the answers of both views are applied together once the last one has answered, and the
// analytics and crash-reporting bridges follow the analytics template's answer.
TEST_F(ConsentServiceTest, StartAsksForTheAutomaticTypesInPriorityOrderThenAppliesEveryAnswer) {
    engine::LogCapture log;
    StartCore(ConfigWith(BothViews));
    Recorded recorded;
    recorded.Attach(Service());

    EXPECT_EQ(Script::shown, 1);
    EXPECT_TRUE(Service().DidAskForConsent(ConsentType::Legal));
    // All holds only when both types have been asked for. Here the advertising view has not had
    // its turn, although Legal already counts as asked while its dialog is still open.
    EXPECT_FALSE(Service().DidAskForConsent(ConsentType::All));
    EXPECT_FALSE(Service().DidAskForConsent(ConsentType::None));
    EXPECT_EQ(Stand().advertisingId().fetchCount(), 0);

    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Granted),
                                      Consent(ConsentType::Legal, "other", ConsentStatus::Denied)}));
    // No Advance is needed before this check: completing the legal task carries on into the next
    // view within the Answer call. Only the advertising id's reply waits for the clock.
    EXPECT_EQ(Stand().advertisingId().fetchCount(), 1);
    EXPECT_TRUE(Service().DidAskForConsent(ConsentType::All));
    // Nothing is applied before every view has answered.
    EXPECT_TRUE(recorded.statuses.empty());
    EXPECT_EQ(Service().GetConsentStatus(FirebaseConsentTemplateId), ConsentStatus::Unknown);

    Advance(1.0);
    // Statuses come view by view and, within a view, in the order of its answer. The literal id
    // pins the value of FirebaseConsentTemplateId, so changing the constant fails here.
    EXPECT_EQ(recorded.statuses, (std::vector<std::string>{"Legal:42vRvlulK96R-F:Granted", "Legal:other:Denied",
                                                           "AdvertisingIdentifier::Granted"}));
    // One change event per type, not per consent: three statuses above, two entries here.
    EXPECT_EQ(recorded.changed, (std::vector<ConsentType>{ConsentType::Legal, ConsentType::AdvertisingIdentifier}));
    EXPECT_EQ(Service().GetConsentStatus(FirebaseConsentTemplateId), ConsentStatus::Granted);
    EXPECT_EQ(Service().GetConsentStatus("never-answered"), ConsentStatus::Unknown);
    ASSERT_EQ(Service().GetConsents(ConsentType::Legal).size(), 2u);
    EXPECT_EQ(Service().GetConsents(ConsentType::Legal)[1].ServiceIdentifier(), "other");
    EXPECT_EQ(Service().GetConsents(ConsentType::AdvertisingIdentifier),
              (std::vector<Consent>{Consent(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted)}));
    // All is not accepted as a type to look up: the call returns an empty list and logs the
    // warning counted below.
    EXPECT_TRUE(Service().GetConsents(ConsentType::All).empty());
    EXPECT_EQ(log.Count(engine::LogType::Warning, "GetConsents invalid 'consentType'."), 1);

    // Comparing with an optional tells a switch that was set to true or false from one that was
    // never set.
    EXPECT_EQ(Stand().analytics().AnalyticsConsent(), std::optional<bool>(true));
    EXPECT_EQ(Stand().analytics().CrashCollectionEnabled(), std::optional<bool>(true));
}

// A request on demand shows the view again; the later answer wins, the events are raised again
// even for answers that did not change, and the bridges switch off on a denial.
TEST_F(ConsentServiceTest, OnDemandRequestReplacesEarlierAnswersAndRaisesTheEventsAgain) {
    StartCore(ConfigWith(BothViews));
    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Granted),
                                      Consent(ConsentType::Legal, "other", ConsentStatus::Denied)}));
    Advance(1.0);
    Recorded recorded;
    recorded.Attach(Service());

    engine::Task<ConsentViewResult> request = Service().AskForConsentAsync(ConsentType::Legal);
    EXPECT_EQ(Script::shown, 2);
    // The two answers come in the reverse of their first order, so the checks below can tell event
    // order, which follows this answer, from storage order, which does not. "other" stays Denied
    // and still raises its event.
    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, "other", ConsentStatus::Denied),
                                      Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Denied)}));
    // Completes without Advance, as the scripted view is the only one asked and its answer arrives
    // inside the Answer call.
    ASSERT_TRUE(request.IsCompletedSuccessfully());
    EXPECT_FALSE(request.Result().HasError());
    EXPECT_EQ(request.Result().Consents().size(), 2u);
    EXPECT_EQ(recorded.statuses, (std::vector<std::string>{"Legal:other:Denied", "Legal:42vRvlulK96R-F:Denied"}));
    EXPECT_EQ(recorded.changed, (std::vector<ConsentType>{ConsentType::Legal}));
    EXPECT_EQ(Service().GetConsentStatus(FirebaseConsentTemplateId), ConsentStatus::Denied);
    // The order of first storage stays.
    EXPECT_EQ(Service().GetConsents(ConsentType::Legal)[0].ServiceIdentifier(), FirebaseConsentTemplateId);
    EXPECT_EQ(Stand().analytics().AnalyticsConsent(), std::optional<bool>(false));
    EXPECT_EQ(Stand().analytics().CrashCollectionEnabled(), std::optional<bool>(false));

    // Consent management goes to the legal view's settings page and applies its answer.
    engine::Task<ConsentViewResult> management = Service().OpenConsentManagementAsync();
    EXPECT_EQ(Script::managementShown, 1);
    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Granted)}));
    ASSERT_TRUE(management.IsCompletedSuccessfully());
    EXPECT_EQ(Service().GetConsentStatus(FirebaseConsentTemplateId), ConsentStatus::Granted);
}

// A failing view does not stop the next one: its error is reported and kept in the combined
// result beside the other view's consents, which are applied.
TEST_F(ConsentServiceTest, AViewErrorIsReportedWhileTheOtherViewsAnswersAreApplied) {
    StartCore(ConfigWith(BothViews));
    Recorded recorded;
    recorded.Attach(Service());
    Script::Answer(ConsentViewResult(std::string("dialog closed")));
    Advance(1.0);

    EXPECT_EQ(recorded.failures, (std::vector<std::string>{"dialog closed"}));
    EXPECT_EQ(recorded.statuses, (std::vector<std::string>{"AdvertisingIdentifier::Granted"}));

    engine::Task<ConsentViewResult> request = Service().AskForConsentAsync(ConsentType::All);
    Script::Answer(ConsentViewResult(std::string("dialog closed")));
    Advance(1.0);
    // The task itself succeeds even though a view failed. Errors travel inside the result, so
    // callers have to look at Error and ConsentErrors rather than at the task's state.
    ASSERT_TRUE(request.IsCompletedSuccessfully());
    const ConsentViewResult& result = request.Result();
    // The combined error is a general sentence; the view's own text is found under its type in
    // ConsentErrors, and it is also what the failure event carries.
    EXPECT_EQ(result.Error(), "Error while showing consents in at least one consent view.");
    EXPECT_EQ(result.ConsentErrors(), (std::map<ConsentType, std::string>{{ConsentType::Legal, "dialog closed"}}));
    EXPECT_EQ(result.Consents(),
              (std::vector<Consent>{Consent(ConsentType::AdvertisingIdentifier, ConsentStatus::Granted)}));
}

// Events logged while the dialog waits for its answer find their consent Unknown, as expected:
// the service says "waiting for the consent answer" once per wait instead of a warning per
// event. Once answered, a consent that is not granted is warned about at each event again.
TEST_F(ConsentServiceTest, AConsentMissingWhileTheDialogWaitsIsSaidOncePerWait) {
    engine::LogCapture log;
    StartCore(ConfigWith(BothViews));
    auto* firebase = Core::GetService<IFirebaseService>();
    ASSERT_NE(firebase, nullptr);
    for (int i = 0; i < 3; ++i) firebase->LogEvent("level_start");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Firebase Consent Status is 'Unknown'"), 0);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "waiting for the consent answer"), 1);

    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Denied)}));
    Advance(1.0);
    // Returns whether an answer is being waited for, which is how a caller chooses between staying
    // quiet and giving its own warning.
    EXPECT_FALSE(Service().NoteWaitingForAnswer());
    firebase->LogEvent("level_start");
    firebase->LogEvent("level_end");
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Firebase Consent Status is 'Denied'. Won't log Firebase events."), 2);

    // A later request is a wait of its own, said once again.
    engine::Task<ConsentViewResult> request = Service().AskForConsentAsync(ConsentType::Legal);
    EXPECT_TRUE(Service().NoteWaitingForAnswer());
    EXPECT_TRUE(Service().NoteWaitingForAnswer());
    // The count goes from 1 to 2 although the method was called twice: the first call of this wait
    // logs, the second only returns true.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "waiting for the consent answer"), 2);
    Script::Answer(ConsentViewResult({Consent(ConsentType::Legal, FirebaseConsentTemplateId, ConsentStatus::Granted)}));
    ASSERT_TRUE(request.IsCompletedSuccessfully());
    EXPECT_FALSE(Service().NoteWaitingForAnswer());
}

// One refused request: the configuration members to start with, the type asked for, the error
// expected both in the result and in the failure event, and the error line expected in the log.
struct FailureCase {
    const char* name;
    const char* consentNode;
    ConsentType requested;
    const char* error;
    const char* logged;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FailureCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class ConsentServiceFailureTest : public ConsentServiceTest, public ::testing::WithParamInterface<FailureCase> {};

// Requests that cannot be served fail at once, with one failure event and nothing applied.
TEST_P(ConsentServiceFailureTest, FailsWithoutApplyingAnything) {
    // Opened before the start so that the expected error is counted whether the start or the
    // request logs it; the check at the end wants it exactly once over both.
    engine::LogCapture log;
    StartCore(ConfigWith(GetParam().consentNode));
    Recorded recorded;
    recorded.Attach(Service());

    engine::Task<ConsentViewResult> request = Service().AskForConsentAsync(GetParam().requested);
    ASSERT_TRUE(request.IsCompletedSuccessfully());
    EXPECT_EQ(request.Result().Error(), GetParam().error);
    EXPECT_EQ(recorded.failures, (std::vector<std::string>{GetParam().error}));
    EXPECT_TRUE(recorded.statuses.empty());
    EXPECT_TRUE(recorded.changed.empty());
    EXPECT_EQ(log.Count(engine::LogType::Error, GetParam().logged), 1);
}

// All with only a legal view fails on the part left over, so the log names AdvertisingIdentifier
// alone. The second case asks for Legal, which the view does support, and is still refused because
// the configuration also gives that view a type it lacks. An unknown view class ends in the same
// error as a type with no view. Case names become test names, so they must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsentServiceFailureTest,
    ::testing::Values(
        FailureCase{"AllWithOnlyALegalView",
                    R"("consent": {"consentTypeViewConfigurations": [
                        {"consentType": "Legal", "consentViewTypeName": "ConsentTests.ScriptedLegalView"}]})",
                    ConsentType::All, "Unable to ask for consent. Unsupported consent type.",
                    "ConsentService AskForConsentAsync unable to ask for consent of type 'AdvertisingIdentifier'. "
                    "Supported consent types are 'Legal'."},
        FailureCase{"OneViewNamedForBothTypesThatSupportsOnlyOne",
                    R"("consent": {"consentTypeViewConfigurations": [
                        {"consentType": "Legal", "consentViewTypeName": "ConsentTests.ScriptedLegalView"},
                        {"consentType": "AdvertisingIdentifier",
                         "consentViewTypeName": "ConsentTests.ScriptedLegalView"}]})",
                    ConsentType::Legal, "Configuration error. Invalid consent type for view.",
                    "'ScriptedLegalView' does not support consent types 'AdvertisingIdentifier'."},
        FailureCase{"NoConsentNode", "", ConsentType::Legal, "Unable to ask for consent. Unsupported consent type.",
                    "'ConsentConfigNode' is not set up. This is required for ConsentService to work."},
        FailureCase{"UnknownViewClass",
                    R"("consent": {"consentTypeViewConfigurations": [
                        {"consentType": "Legal", "consentViewTypeName": "Nowhere.View",
                         "askForConsentAutomatically": true}]})",
                    ConsentType::Legal, "Unable to ask for consent. Unsupported consent type.",
                    "ConsentService consent view type 'Nowhere.View' not found. Check 'ConsentConfigNode'."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Mirelo
