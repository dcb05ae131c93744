// The social-network SDK in a whole run of the game host: the wrapper starts it once the
// advertising identifier's answer is in (while the legal dialog still waits for the player),
// passes both consents, and the legal one again once the player answers; no app event reaches
// it before, and the facade tells the game once that it is up.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Host.h"
#include "engine/log/Debug.h"
#include "publisher/sdk/LBSDK.h"
#include "tests/support/TempFolder.h"

namespace hole {
namespace {

TEST(SocialStartTest, TheSdkStartsAfterTheConsentAnswerAndTheFacadeRaisesFbInitComplete) {
    engine::testing::TempFolder data;
    engine::LogCapture log;
    int fbInitComplete = 0;
    auto token = Vandrel::Lumbra::LBSDK::FbInitComplete.Add([&] { ++fbInitComplete; });
    std::ostringstream out, err;
    const std::string folder = data.path().string();
    const std::vector<std::string_view> args{"--autoplay", "--fast", "--frames", "600", "--seed", "7", "--data", folder};
    ASSERT_EQ(Host::Main(args, out, err), 0)
        << err.str();
    Vandrel::Lumbra::LBSDK::FbInitComplete.Remove(token);

    std::vector<std::string> lines;
    for (const auto& entry : log.Entries()) lines.push_back(entry.message);
    auto first = [&](std::string_view start, std::size_t from = 0) {
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].rfind(start, 0) == 0) return i;
        }
        return lines.size();
    };
    const std::size_t identifier = first("Advertising id stand-in: answering");
    const std::size_t init = first("Social stand-in: Init appId=");
    const std::size_t answered = first("Consent platform stand-in: dialog answered");
    ASSERT_LT(init, lines.size());
    ASSERT_LT(answered, lines.size());
    EXPECT_LT(identifier, init);
    EXPECT_EQ(first("Social stand-in: app event"), first("Social stand-in: app event", init));
    // At the start: the legal consent still unknown, the identifier's granted.
    EXPECT_LT(first("Social stand-in: SetAutoLogAppEventsEnabled false", init), first("Social stand-in: ActivateApp"));
    EXPECT_LT(first("Social stand-in: SetAdvertiserTrackingEnabled true", init), first("Social stand-in: ActivateApp"));
    EXPECT_LT(first("Social stand-in: ActivateApp"), first("Social stand-in: app event First_Load"));
    // The player's answer.
    EXPECT_LT(first("Social stand-in: SetAutoLogAppEventsEnabled true", answered), lines.size());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string("Social stand-in: ActivateApp")), 1);
    EXPECT_EQ(fbInitComplete, 1);
}

}  // namespace
}  // namespace hole
