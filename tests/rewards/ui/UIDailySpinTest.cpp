// The daily spin against the local backend: the wheel's layout, a free spin landing on its
// prize on the manual frame clock, the refusal and the video that was not watched (neither
// leaves the screen stuck), and a prize that lands before any game record.

#include "rewards/ui/UIDailySpin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/scene/SceneObject.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "rewards/ui/UISpinner.h"
#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

using BitCoinSDK::UIDailySpin;
using BitCoinSDK::UISpinner;
using engine::SceneObject;

// Builds a wheel and its screen by hand, spins them frame by frame and compares where the wheel
// stops with what the backend credited. Most tests log in a client, show the screen, let replies
// arrive with Settle and advance the engine's manual clock for the animation. Both are needed:
// Settle brings the backend's answer, while engine steps turn the wheel. The last test uses the
// wheel alone, without a client. Objects made by the builders are kept in roots, which TearDown
// destroys before the base fixture is taken down.
class UIDailySpinTest : public RewardsFixture {
protected:
    void TearDown() override {
        for (SceneObject* o : roots) engine::DestroyImmediate(o);
        RewardsFixture::TearDown();
    }

    // The wheel is a root object of its own, not a child of the screen, so tests can also use it
    // without one.
    UISpinner* BuildSpinner() {
        SceneObject* wheel = SceneObject::Create("Wheel");
        roots.push_back(wheel);
        auto* spinner = wheel->AddComponent<UISpinner>();
        spinner->rotator = SceneObject::Create("Rotator", wheel->transform());
        spinner->centre = SceneObject::Create("Centre", wheel->transform());
        spinner->distance = SceneObject::Create("Edge", wheel->transform());
        // The radius is measured from the centre to this edge object, so placing it 150 to the
        // right gives the radius of 150 that the layout test expects.
        spinner->distance->transform()->SetPosition({150, 0, 0});
        SceneObject* label = SceneObject::Create("Label", wheel->transform());
        spinner->labelTemplate = label->AddComponent<engine::UIText>();
        // The order of creation matters: "Special" becomes child 0 and the six coin piles become
        // children 1 to 6, and the layout test looks them up by these indexes.
        SceneObject::Create("Special", label->transform())->SetActive(false);
        for (int i = 1; i <= 6; ++i) SceneObject::Create("Coins", label->transform())->SetActive(false);
        label->SetActive(false);
        return spinner;
    }

    UIDailySpin* BuildScreen() {
        SceneObject* root = SceneObject::Create("DailySpin");
        roots.push_back(root);
        root->SetActive(false);
        auto* screen = root->AddComponent<UIDailySpin>();
        screen->panel = SceneObject::Create("Panel", root->transform());
        screen->panel->SetActive(false);
        screen->spinner = BuildSpinner();
        screen->button = SceneObject::Create("Spin", screen->panel->transform())->AddComponent<engine::UIButton>();
        screen->btnText = SceneObject::Create("Text", screen->panel->transform())->AddComponent<engine::UIText>();
        screen->closeBTN = SceneObject::Create("Close", screen->panel->transform())->AddComponent<engine::UIText>();
        screen->RVSymbol = SceneObject::Create("RV", screen->panel->transform());
        screen->spinArrow = SceneObject::Create("Arrow", screen->panel->transform());
        screen->spinParent = SceneObject::Create("Page", screen->panel->transform());
        root->SetActive(true);
        return screen;
    }

    // Frames of 1/60 s until the wheel stands (at most `seconds`).
    void RunUntilLanded(UISpinner* spinner, float seconds = 30) {
        // Both flags are checked, because the wheel may still be turning under one of them after
        // the other has cleared. Settling in each frame lets the backend's reply arrive during the
        // spin. If the wheel never stops, the loop ends after the given game time and the caller's
        // own checks fail.
        for (float t = 0; t < seconds && (spinner->isSpinning || spinner->spinRunning()); t += 1.0f / 60.0f) {
            engine.Step(1.0f / 60.0f);
            Settle();
        }
    }

    // Brings an angle into 0 to 360. fmod keeps the sign of its argument, so -115 stays -115 and
    // needs the added turn to become 245, while 450 becomes 90 directly.
    static float Wrap(float a) {
        a = std::fmod(a, 360.0f);
        return a < 0 ? a + 360.0f : a;
    }

    std::vector<SceneObject*> roots;
};

TEST_F(UIDailySpinTest, WheelLayoutPutsTheLargestOnTheOrangeSector) {
    UIDailySpin* screen = BuildScreen();
    // The largest value trades places with the one at index 4: 100 leaves index 0 and the 5 that
    // stood at index 4 takes its place.
    auto values = screen->SetMaxPrizeToOrangeSector({100, 2, 3, 4, 5, 6, 7, 1});
    EXPECT_EQ(values[4], 100);
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(screen->SetMaxPrizeToOrangeSector({9, 1, 9, 1, 2, 3, 4, 5})[4], 9);  // the first largest moves

    UISpinner* spinner = screen->spinner.Get();
    spinner->Setup(values);
    EXPECT_TRUE(spinner->IsSetup());
    EXPECT_FLOAT_EQ(spinner->radius, 150);
    ASSERT_EQ(spinner->tokens.size(), 8u);
    const auto& top = spinner->tokens.back();  // ordered by value
    EXPECT_EQ(top.value, 100);
    // The label sits at 205 degrees and the pointer at 90, so the rotator has to turn by 90 - 205
    // = -115 to bring them together.
    EXPECT_FLOAT_EQ(top.targetAngle, 90 - 205);
    engine::Transform* label = top.label->transform();
    EXPECT_TRUE(label->GetChild(0)->sceneObject()->activeSelf());  // "Special" for 100
    EXPECT_TRUE(label->GetChild(6)->sceneObject()->activeSelf());  // the largest coin pile
    EXPECT_FALSE(label->GetChild(5)->sceneObject()->activeSelf());
    const engine::Vector3 p = label->position();
    // atan2 answers within -180 to 180, so a label at 205 degrees is reported as -155. Adding 360
    // makes it comparable.
    EXPECT_NEAR(std::atan2(p.y, p.x) * 180 / 3.14159265f + 360, 205, 0.01);
    // The front token has the smallest value, 1, and shows the first coin pile, which is child 1.
    EXPECT_TRUE(spinner->tokens.front().label->transform()->GetChild(1)->sceneObject()->activeSelf());
    // A second Setup on a finished wheel must not append another eight tokens.
    spinner->Setup({1, 1, 1, 1, 1, 1, 1, 1});  // built once
    EXPECT_EQ(spinner->tokens.size(), 8u);
}

TEST_F(UIDailySpinTest, FreeSpinLandsOnThePrizeAndAddsIt) {
    UIDailySpin* screen = BuildScreen();
    LoggedInClient();
    screen->Show();
    Settle();
    EXPECT_EQ(screen->btnText->text, "Spin the wheel");
    EXPECT_FALSE(screen->RVSymbol->activeSelf());
    engine.RunFor(1.1f, 0.1f);  // the wheel is built a second after the reply
    Settle();
    UISpinner* spinner = screen->spinner.Get();
    ASSERT_TRUE(spinner->IsSetup());
    // The balance is noted before the click, because the prize is not known in advance and is
    // worked out from the difference afterwards.
    const double before = SatsAPI::SatsBalance();

    screen->button->Click();
    EXPECT_TRUE(screen->wheelIsSpinning);
    EXPECT_EQ(screen->btnText->text, "Spinning...");
    RunUntilLanded(spinner);
    Settle();
    // The prize is read from the backend's books and not from the screen, so the next checks
    // compare the client's balance and the wheel with an independent figure.
    const double prize = backend.Balance(SatsAPI::savedGUID()) - before;
    ASSERT_GT(prize, 0);
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), before + prize);
    EXPECT_FALSE(screen->wheelIsSpinning);
    const BitCoinSDK::SpinnerValueToken* landed = nullptr;
    for (const auto& token : spinner->tokens) {
        // Finds the sector carrying the prize by its value. The cast matches the token's float
        // type, and if two sectors had the same value the later one would be taken.
        if (token.value == static_cast<float>(prize)) landed = &token;
    }
    ASSERT_NE(landed, nullptr);
    // The label stands under the pointer: its angle plus the rotator's is 90, up to the short
    // stop the curve allows.
    const float labelAngle = 90 - landed->targetAngle;
    EXPECT_NEAR(Wrap(labelAngle + spinner->CurrentAngle()), 90, 5);
    // The next reply offers the second spin, paid for with a video.
    EXPECT_EQ(screen->btnText->text, "Spin the wheel");
    EXPECT_TRUE(screen->RVSymbol->activeSelf());
    EXPECT_TRUE(screen->useRV);
}

TEST_F(UIDailySpinTest, RefusedSpinStopsTheWheelAndGivesTheButtonBack) {
    UIDailySpin* screen = BuildScreen();
    LoggedInClient();
    screen->Show();
    Settle();
    engine.RunFor(1.1f, 0.1f);
    // The refusal is switched on after the screen has loaded, so it meets the spin request and not
    // the earlier ones.
    backend.SetRefuse("Sats/doSpin", true);
    screen->button->Click();
    Settle();
    engine.RunFrames(3, 1.0f / 60.0f);
    Settle();
    EXPECT_EQ(log.Count(engine::LogType::Error, "No Spins Allowed"), 1);
    EXPECT_FALSE(screen->wheelIsSpinning);
    EXPECT_FALSE(screen->spinner->isSpinning);
    EXPECT_TRUE(screen->button->interactable);
    // The flags alone do not prove that the wheel stands, so the angle is compared again after ten
    // more frames.
    const float standing = screen->spinner->CurrentAngle();
    engine.RunFrames(10, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(screen->spinner->CurrentAngle(), standing);
}

TEST_F(UIDailySpinTest, VideoNotWatchedEndsTheSpinAttempt) {
    UIDailySpin* screen = BuildScreen();
    LoggedInClient();
    // The flag is set by hand and Spin is called directly, which skips the first free spin and the
    // wait for the wheel to be built.
    screen->useRV = true;  // the second spin: no video on this machine without the ad services
    screen->Spin();
    Settle();
    EXPECT_FALSE(screen->wheelIsSpinning);
    // Without a watched video the spin request must not go out at all.
    EXPECT_TRUE(backend.Requests("Sats/doSpin").empty());
}

TEST_F(UIDailySpinTest, PrizeBeforeAnyGameRecordDoesNotCrash) {
    UISpinner* spinner = BuildSpinner();
    // No client is logged in here, so there is no game record when the prize lands.
    spinner->Setup({1, 2, 3, 4, 5, 6, 7, 100});
    spinner->StartSpinning();
    engine.RunFrames(30, 1.0f / 60.0f);
    // SetTargetValue hands back a routine that does nothing for the wheel until it is started, so
    // it is passed to StartRoutine. The wheel has by then been turning for 30 frames, half a
    // second.
    engine::Routine wait = spinner->SetTargetValue(42);  // not on the wheel: written onto a label
    spinner->StartRoutine(std::move(wait));
    RunUntilLanded(spinner);
    EXPECT_FALSE(SatsAPI::localGameData.has_value());
    int written = 0;
    // Exactly one label may be overwritten with 42: none would leave the wheel without the prize,
    // and more would show it twice.
    for (const auto& token : spinner->tokens) written += token.value == 42 ? 1 : 0;
    EXPECT_EQ(written, 1);
}

}  // namespace
}  // namespace rewardstest
