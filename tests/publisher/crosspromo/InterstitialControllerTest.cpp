#include "publisher/crosspromo/InterstitialController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "tests/publisher/crosspromo/CrossPromoFixture.h"

namespace Mirelo::CrossPromo {
namespace {

class InterstitialControllerTest : public Testing::CrossPromoFixture {
protected:
    // Starts the service and keeps asking until an interstitial is handed out. If none comes in
    // time the result is null, so callers assert on it before use.
    std::shared_ptr<Interstitial> Ready() {
        Start();
        std::shared_ptr<Interstitial> ad;
        EXPECT_TRUE(Pump([&] {
            ad = std::dynamic_pointer_cast<Interstitial>(Service().GetAd(AdUnit::Interstitial));
            return ad != nullptr;
        }));
        return ad;
    }
    platform::CrossPromotionWebView& View() { return Stand().crossPromotion().interstitial(); }
};

TEST_F(InterstitialControllerTest, TheListenerIsInPlaceBeforeTheViewShowsAndTheCloseComesAFrameLater) {
    auto ad = Ready();
    ASSERT_NE(ad, nullptr);
    int shown = 0;
    int hidden = 0;
    // Starts as true so that the later check also fails if the handler never writes to it.
    bool destroyedInHandler = true;
    ad->AddShown([&] { ++shown; });
    ad->AddHidden([&] {
        ++hidden;
        destroyedInHandler = ad->isDestroyed();
    });

    ad->Show();
    // The listener has to come first, or an event raised during the show call would have no
    // receiver.
    EXPECT_EQ(View().CallNames(), (std::vector<std::string>{"SetAdEventListener", "ShowInterstitial"}));
    const auto call = View().Calls().back();
    EXPECT_EQ(call.args[0], ad->identifier());
    // Finding the text at position 0 means that the argument starts with it: the asset placeholder
    // is mapped to a local file, not to a web address.
    EXPECT_EQ(call.args[2].rfind(R"({"$asset_path_0$":"file:///)", 0), 0u);
    EXPECT_NE(call.args[2].find(R"("document.getElementById('main_video').pause();":"\n"})"), std::string::npos);

    ASSERT_TRUE(Pump([&] { return shown == 1 && server.http().RequestCount("/imp/4") == 1; }));

    View().RaiseEvent(ad->identifier(), "hidden", "whatever");
    EXPECT_EQ(hidden, 0);  // one frame later
    ASSERT_TRUE(Pump([&] { return hidden == 1; }));
    // Handlers still see a live ad, and the destruction follows after they have run.
    EXPECT_FALSE(destroyedInHandler);
    EXPECT_TRUE(ad->isDestroyed());

    engine::LogCapture log;
    // The identifier no longer belongs to an ad, so a repeated close is logged and dropped.
    View().RaiseEvent(ad->identifier(), "hidden", "");
    EXPECT_TRUE(log.Contains("Received a 'hidden' event for interstitial which is no longer available."));
}

TEST_F(InterstitialControllerTest, OnlyTheInterstitialsOwnEventsAreKnown) {
    auto ad = Ready();
    ASSERT_NE(ad, nullptr);
    // Keeps the view from reporting its own shown event, so the events below are the ones raised
    // by hand.
    Stand().crossPromotion().SetReportEvents(false);
    ad->Show();
    engine::LogCapture log;
    View().RaiseEvent(ad->identifier(), "OnAdHidden", "true");
    EXPECT_TRUE(log.Contains("[CP] Unrecognized ad event OnAdHidden for interstitial with id " + ad->identifier() +
                             " and data: true"));
    int failed = 0;
    ad->AddShowFailed([&] { ++failed; });
    // Data that does not say true counts as a failed show. It is raised inside the call, unlike
    // the close, and leaves the impression untracked.
    View().RaiseEvent(ad->identifier(), "shown", "no");
    EXPECT_EQ(failed, 1);
    EXPECT_FALSE(ad->impressionTracked());
}

// A show that cannot happen tells the owner, so nobody waits for a close that never comes.
TEST_F(InterstitialControllerTest, AShowThatCannotHappenRaisesShowFailed) {
    auto ad = Ready();
    ASSERT_NE(ad, nullptr);
    int failed = 0;
    ad->AddShowFailed([&] { ++failed; });
    ad->Destroy();
    // Showing a destroyed ad does not reach the view at all. The failure comes a frame later, so
    // an owner can finish its own code after Show first.
    ad->Show();
    EXPECT_EQ(failed, 0);  // never inside the call
    ASSERT_TRUE(Pump([&] { return failed == 1; }));
    EXPECT_TRUE(View().CallNames().empty());

    auto other = std::dynamic_pointer_cast<Interstitial>(Service().GetAd(AdUnit::Interstitial));
    ASSERT_NE(other, nullptr);
    int otherFailed = 0;
    other->AddShowFailed([&] { ++otherFailed; });
    {
        // A view whose class has lost its methods: every call fails.
        engine::ScopedJavaClass broken(Interstitial::ViewClassName, [] {
            return std::make_shared<engine::JavaInstance>(Interstitial::ViewClassName);
        });
        // Show has to be called while the replaced class is in force. Its failure is still
        // delivered after the block has ended.
        other->Show();
    }
    ASSERT_TRUE(Pump([&] { return otherFailed == 1; }));
}

}  // namespace
}  // namespace Mirelo::CrossPromo
