#include "publisher/core/advertising/AdvertisingIdService.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "platform/Masking.h"
#include "platform/Platform.h"

namespace Mirelo {
namespace {

// Two different identifiers, so that a check can tell a fresh answer from the cached one.
constexpr const char* FirstId = "3f9a6c1e-8b2d-4e7f-a5c0-1d2e3f4a5b6c";
constexpr const char* SecondId = "9d8c7b6a-5f4e-4d3c-b2a1-0f9e8d7c6b5a";

// The service on its own, answered by the platform's stand-in on a worker thread.
class AdvertisingIdServiceTest : public ::testing::Test {
protected:
    // The handler is added before any fetch, so the list also holds the first change, from
    // Unknown.
    AdvertisingIdServiceTest() {
        static_cast<ICoreServiceBase&>(service).Initialize();
        service.ConsentStatusChanged().Add([this](ConsentStatus status) { changes.push_back(status); });
        Answer(false, FirstId);
    }
    void Answer(bool limited, std::string id) {
        stand->advertisingId().SetAnswer(platform::AdvertisingIdAnswer{limited, std::move(id), ""});
    }
    // One full request: the fetch is started, the clock moved far enough for the answer, and the
    // result read from the finished task.
    AdvertisingIdInfo Fetch() {
        engine::Task<AdvertisingIdInfo> task = service.GetAdvertisingIdInfoAsync();
        stand->dispatcher().Advance(1.0);
        EXPECT_TRUE(task.IsCompletedSuccessfully());
        return task.Result();
    }

    // Declared before the service, so it is built first and destroyed last; the service has its
    // platform for its whole life.
    platform::ScopedPlatform stand;
    AndroidAdvertisingIdService service;
    std::vector<ConsentStatus> changes;
};

TEST_F(AdvertisingIdServiceTest, RequestsDuringAFetchJoinItAndTheAnswerIsCachedWithItsConsent) {
    EXPECT_EQ(service.GetCachedConsentStatus(), ConsentStatus::Unknown);
    engine::Task<AdvertisingIdInfo> first = service.GetAdvertisingIdInfoAsync();
    engine::Task<AdvertisingIdInfo> second = service.GetAdvertisingIdInfoAsync();
    // Two requests, one fetch: the second waits for the same answer, and the single change
    // recorded below confirms it.
    EXPECT_EQ(stand->advertisingId().fetchCount(), 1);
    EXPECT_FALSE(first.IsCompleted());

    stand->dispatcher().Advance(1.0);
    ASSERT_TRUE(first.IsCompletedSuccessfully());
    ASSERT_TRUE(second.IsCompletedSuccessfully());
    EXPECT_EQ(first.Result().Id, FirstId);
    EXPECT_EQ(second.Result().Id, FirstId);
    EXPECT_TRUE(first.Result().IsSupported);
    EXPECT_EQ(first.Result().ConsentStatus, ConsentStatus::Granted);
    EXPECT_EQ(service.GetCachedConsentStatus(), ConsentStatus::Granted);
    EXPECT_EQ(changes, (std::vector<ConsentStatus>{ConsentStatus::Granted}));
}

// An answer with the same status completes the request with its own identifier but leaves the
// cache and raises nothing; a change of the limit flag changes the status each time.
TEST_F(AdvertisingIdServiceTest, OnlyAStatusChangeReplacesTheCachedAnswer) {
    Fetch();
    // Same flag, other identifier: the status stays Granted, so the caller gets SecondId while the
    // cache keeps FirstId.
    Answer(false, SecondId);
    EXPECT_EQ(Fetch().Id, SecondId);
    EXPECT_EQ(service.CachedAdvertisingIdInfo()->Id, FirstId);
    EXPECT_EQ(changes.size(), 1u);

    Answer(true, SecondId);
    EXPECT_EQ(Fetch().ConsentStatus, ConsentStatus::Denied);
    EXPECT_EQ(service.GetCachedConsentStatus(), ConsentStatus::Denied);
    // Granted again after Denied is a change, and this is how SecondId ends up in the cache with a
    // granted status.
    Answer(false, SecondId);
    Fetch();
    EXPECT_EQ(changes,
              (std::vector<ConsentStatus>{ConsentStatus::Granted, ConsentStatus::Denied, ConsentStatus::Granted}));
    EXPECT_EQ(service.CachedAdvertisingIdInfo()->Id, SecondId);
}

TEST_F(AdvertisingIdServiceTest, TheIdentifierReachesTheLogOnlyMasked) {
    engine::LogCapture log;
    Fetch();
    EXPECT_GE(log.Count(engine::LogType::Log, "AdvertisingIdInfoReceived isLimitAdTrackingEnabled: False id: " +
                                                   platform::Mask(FirstId)),
              1);
    EXPECT_GE(log.Count(engine::LogType::Log, "AdvertisingIdInfo.Id: " + platform::Mask(FirstId)), 1);
    // The full identifier must not occur in any captured line, not just in the two checked above.
    EXPECT_FALSE(log.Contains(FirstId));
}

// Without the platform's class no answer can come: the request ends at once as unsupported.
TEST(AdvertisingIdServiceWithoutPlatformTest, AMissingPlatformClassAnswersUnsupportedAtOnce) {
    engine::LogCapture log;
    // Takes the class out of the bridge so the call has nobody to answer it. What was taken is put
    // back at the end, as the bridge is shared with other tests.
    auto taken = engine::JavaBridge::Take(AndroidAdvertisingIdService::NativeClassName);
    AndroidAdvertisingIdService service;
    engine::Task<AdvertisingIdInfo> task = service.GetAdvertisingIdInfoAsync();
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_FALSE(task.Result().IsSupported);
    EXPECT_EQ(service.GetCachedConsentStatus(), ConsentStatus::Unknown);
    EXPECT_EQ(log.Count(engine::LogType::Error, "AndroidAdvertisingIdService::FetchAdvertisingIdInfo failed"), 1);
    if (taken) engine::JavaBridge::Restore(AndroidAdvertisingIdService::NativeClassName, taken);
}

TEST(AdvertisingIdentifierConsentViewTest, OffersNoConsentManagement) {
    AdvertisingIdentifierConsentView view;
    EXPECT_EQ(view.SupportedConsentTypes(), ConsentType::AdvertisingIdentifier);
    // The refusal comes as a faulted task, not as an exception from the call.
    EXPECT_TRUE(view.ShowLegalConsentManagement().IsFaulted());
}

}  // namespace
}  // namespace Mirelo
