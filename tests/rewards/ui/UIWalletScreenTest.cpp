// UIWalletScreen and UICaptchaScreen against the local reward backend: payouts to a gamertag
// and to the linked account, the captcha on "require captcha" with its way out, requests that
// can never be sent, the daily limit countdown to the next UTC midnight, and the withdraw
// limit shown. Each fault case checks what the player sees and what is stored after.

#include "rewards/ui/UIWalletScreen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/Texture2D.h"
#include "engine/scene/SceneObject.h"
#include "engine/loop/DateTime.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "rewards/ui/UICaptchaScreen.h"
#include "tests/rewards/RewardsFixture.h"

namespace rewardstest {
namespace {

using BitCoinSDK::UICaptchaScreen;
using BitCoinSDK::UIWalletScreen;
using engine::JsonNode;
using engine::SceneObject;
using engine::testing::LoopbackFault;

// Plays the part of a player at the cash-out and captcha screens and checks both sides afterwards:
// the pages and texts shown, and the payouts and balances held by the backend. The fixture logs in
// a client first, then builds the two screens as separate roots. A click changes the screen at
// once, and the server's answer takes effect after Settle, so tests look at the state before and
// after that call. When the backend asks for a captcha, the payout waits in the redeeming state
// until the captcha screen reports back or is closed.
class UIWalletScreenTest : public RewardsFixture {
protected:
    void SetUp() override {
        RewardsFixture::SetUp();
        LoggedInClient();
        guid = SatsAPI::savedGUID();
        // The flag is static and outlives the screen, so a test that ends in the middle of a
        // payout would block the next one. It is cleared here and again in TearDown.
        UIWalletScreen::isRedeeming = false;
        BuildWallet();
        BuildCaptcha();
    }
    void TearDown() override {
        engine::DestroyImmediate(walletRoot);
        engine::DestroyImmediate(captchaRoot);
        // The countdown test replaces the clock, and this puts the real one back for the tests
        // that follow.
        engine::DateTime::UseSystemClock();
        UIWalletScreen::isRedeeming = false;
        RewardsFixture::TearDown();
    }

    static SceneObject* Child(SceneObject* parent, const char* name) {
        return SceneObject::Create(name, parent->transform());
    }
    template <class T>
    static T* With(SceneObject* parent, const char* name) {
        return Child(parent, name)->AddComponent<T>();
    }

    // Wires the whole screen while its root is inactive, then activates it once. The OK button and
    // the error text sit inside the error page, which starts hidden, so that a test can tell when
    // an error has opened it.
    void BuildWallet() {
        walletRoot = SceneObject::Create("Wallet");
        walletRoot->SetActive(false);
        w = walletRoot->AddComponent<UIWalletScreen>();
        w->panel = Child(walletRoot, "Panel");
        SceneObject* p = w->panel.Get();
        w->loginSetup = Child(p, "LoginSetup");
        w->loggedInSetup = Child(p, "LoggedInSetup");
        w->redeemedSetup = Child(p, "Redeemed");
        w->balanceDisplay = Child(p, "Balance");
        w->cashOutText = Child(p, "CashOutText");
        w->errorPage = Child(p, "Error");
        w->errorPage->SetActive(false);
        w->infoPage = Child(p, "Info");
        w->orSplitter = Child(p, "Or");
        w->withdrawLimit = With<engine::UIText>(p, "Limit");
        w->userText = With<engine::UIText>(p, "User");
        w->amountTransfered = With<engine::UIText>(p, "Transferred");
        w->amountLeftover = With<engine::UIText>(p, "Leftover");
        w->errorText = With<engine::UIText>(w->errorPage.Get(), "ErrorText");
        w->loginButton = With<engine::UIButton>(p, "Login");
        w->downloadButton = With<engine::UIButton>(p, "Download");
        w->redeemButton = With<engine::UIButton>(p, "Redeem");
        w->redeemGamertagButton = With<engine::UIButton>(p, "RedeemTag");
        w->infoButton = With<engine::UIButton>(p, "InfoButton");
        w->signOutButton = With<engine::UIButton>(p, "SignOut");
        w->okButton = With<engine::UIButton>(w->errorPage.Get(), "Ok");
        // The gamertag button comes in two forms, a real button and this plain object shown in its
        // place while the entered tag is not usable.
        w->redeemGamertagButtonInvalid = Child(p, "RedeemTagInvalid");
        w->gamertagInput = With<engine::UIInputField>(p, "Gamertag");
        w->loadingIndicator = Child(p, "Loading");
        w->loadingIndicatorGamertag = Child(p, "LoadingTag");
        walletRoot->SetActive(true);
    }

    void BuildCaptcha() {
        captchaRoot = SceneObject::Create("Captcha");
        captchaRoot->SetActive(false);
        c = captchaRoot->AddComponent<UICaptchaScreen>();
        c->panel = Child(captchaRoot, "Panel");
        // The captcha starts closed, so seeing its panel later means that a payout asked for it.
        c->panel->SetActive(false);
        SceneObject* p = c->panel.Get();
        c->captcha = With<engine::UIRawImage>(p, "Image");
        c->inputField = With<engine::UIInputField>(p, "Phrase");
        c->verifyButton = With<engine::UIButton>(p, "Verify");
        c->errorMessage = With<engine::UIText>(p, "Error");
        c->closeButton = With<engine::UIButton>(p, "Close");
        captchaRoot->SetActive(true);
    }

    // An empty reference counts as not shown. The check uses the object's own flag and not its
    // parents', so a child of a hidden page can still count as shown.
    static bool Shown(const engine::Ref<SceneObject>& o) { return o && o->activeSelf(); }
    // The same check for references to components, which have no flag of their own and are judged
    // by the object they sit on.
    template <class C>
    static bool Shown(const engine::Ref<C>& o) {
        return o && o->sceneObject()->activeSelf();
    }

    // Acts out a finished account login. The verifier and the state are stored first, as at the
    // start of a login, and the code from the backend is then delivered with the same state "st".
    // Settle lets the exchange complete before the linked name is checked.
    void Link(const std::string& tag) {
        SatsAPI::WalletVerifier("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk");
        SatsAPI::WalletState("st");
        SatsAPI::OnLinkedWallet(backend.IssueAuthorizationCode("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM", tag), "st");
        Settle();
        ASSERT_EQ(SatsAPI::WalletUserName, tag);
    }

    std::string guid;
    SceneObject* walletRoot = nullptr;
    SceneObject* captchaRoot = nullptr;
    UIWalletScreen* w = nullptr;
    UICaptchaScreen* c = nullptr;
};

TEST_F(UIWalletScreenTest, RefreshShowsTheBackendsWithdrawLimitAndThePagesForTheLinkState) {
    w->Show();
    // Show has sent the request but no reply has been handled yet, so the placeholder is visible.
    EXPECT_EQ(w->withdrawLimit->text, "getting withdraw limit...");
    Settle();
    EXPECT_EQ(w->withdrawLimit->text, "You can withdraw up to 500 a day");
    EXPECT_TRUE(Shown(w->loginSetup));
    EXPECT_FALSE(Shown(w->loggedInSetup));
    EXPECT_FALSE(Shown(w->signOutButton));
    EXPECT_TRUE(Shown(w->downloadButton));  // the account link is not offered
    EXPECT_FALSE(Shown(w->loginButton));
    EXPECT_FALSE(Shown(w->redeemGamertagButton));
    EXPECT_TRUE(Shown(w->redeemGamertagButtonInvalid));
    // Two characters are enough for a usable tag, while the empty field before showed the invalid
    // form.
    w->gamertagInput->SetText("ab");  // every change refreshes
    EXPECT_TRUE(Shown(w->redeemGamertagButton));
    EXPECT_FALSE(Shown(w->redeemGamertagButtonInvalid));

    Link("satoshi_fan");
    EXPECT_EQ(w->userText->text, "You're logged in as <color=#FFDC31>satoshi_fan");
    EXPECT_TRUE(Shown(w->loggedInSetup));
    EXPECT_TRUE(Shown(w->signOutButton));
}

TEST_F(UIWalletScreenTest, WithdrawLimitUnavailableShows300) {
    // The route fails each time it is asked, so the number must come from the client's own
    // fallback and not from the backend's usual 500.
    backend.http().SetFault("/getWithdrawLimit", LoopbackFault{.status = 503});
    w->Show();
    // Each round delivers replies and then moves 4.1 s, about 20 s in all, which leaves time for
    // repeated attempts before the fallback is checked.
    for (int i = 0; i < 5; ++i) {
        Settle();
        Advance(4.1f);
    }
    Settle();
    EXPECT_EQ(w->withdrawLimit->text, "You can withdraw up to 300 a day");
}

TEST_F(UIWalletScreenTest, GamertagPayoutShowsTheSuccessPageThenReturns) {
    // This changes the backend's books alone. The client learns of the 42.5 through the
    // GetGameData call after it, which therefore has to be settled before the screen opens.
    backend.SetBalance(guid, 42.5);
    SatsAPI::GetGameData();
    Settle();
    w->Show();
    w->gamertagInput->SetText("neo");
    w->redeemGamertagButton->Click();
    // The state changes with the click, before the backend has answered, and the other payout
    // button is hidden so that a second payout cannot start meanwhile.
    EXPECT_TRUE(UIWalletScreen::isRedeeming);
    EXPECT_TRUE(Shown(w->loadingIndicatorGamertag));
    EXPECT_FALSE(Shown(w->redeemButton));
    Settle();
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
    EXPECT_TRUE(Shown(w->redeemedSetup));
    EXPECT_FALSE(Shown(w->cashOutText));
    // Whole sats are paid out: 42 of the 42.5 leave, and the remaining 0.5 stays on the account.
    EXPECT_EQ(w->amountTransfered->text, "42");
    EXPECT_EQ(w->amountLeftover->text, "Your remaining balance is <color=#FFDC31>0 SATs");  // 0.5 rounds to even
    ASSERT_EQ(backend.Payouts().size(), 1u);
    EXPECT_EQ(backend.Payouts()[0].destination, "neo");
    EXPECT_DOUBLE_EQ(SatsAPI::SatsBalance(), 0.5);
    // The success page goes away by itself, and 5.1 s is just past its time.
    Advance(5.1f);
    Settle();
    EXPECT_FALSE(Shown(w->redeemedSetup));
    EXPECT_TRUE(Shown(w->redeemButton));
}

// The fault table of the cash-out screen: what the player sees, what is stored after.
TEST_F(UIWalletScreenTest, PayoutThatCannotBeSentEndsOnTheErrorPageNotInRedeeming) {
    backend.SetBalance(guid, 50);
    SatsAPI::GetGameData();
    Settle();
    w->Show();
    w->gamertagInput->SetText(std::string(400, 'n'));  // too long for one enciphered block
    w->redeemGamertagButton->Click();
    // There is no Settle before this check, because the failure happens while the request is being
    // built and the page must open within the click.
    EXPECT_TRUE(Shown(w->errorPage));
    EXPECT_NE(w->errorText->text.find("does not fit"), std::string::npos);
    w->okButton->Click();
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
    EXPECT_FALSE(Shown(w->loadingIndicator));
    // Gives any request that had slipped out the time to arrive, so the empty payout list and the
    // untouched balance below mean something.
    Settle();
    EXPECT_TRUE(backend.Payouts().empty());
    EXPECT_DOUBLE_EQ(backend.Balance(guid), 50.0);
}

TEST_F(UIWalletScreenTest, RefusalWithoutReasonAsksToTryAgain) {
    // The backend refuses without a reason, so the screen has no text from it and falls back to
    // its general message.
    backend.SetRefuse("Sats/requestCashout", true);
    w->Show();
    w->gamertagInput->SetText("neo");
    w->redeemGamertagButton->Click();
    Settle();
    EXPECT_TRUE(Shown(w->errorPage));
    EXPECT_EQ(w->errorText->text, "An error occured, please try again");
    EXPECT_TRUE(UIWalletScreen::isRedeeming);  // until the player presses OK
    w->okButton->Click();
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
}

TEST_F(UIWalletScreenTest, LinkedPayoutAfterCaptchaStaysALinkedPayout) {
    Link("linked_fan");
    backend.SetBalance(guid, 30);
    backend.SetRequireCaptcha(true);
    SatsAPI::GetGameData();
    Settle();
    w->Show();
    w->gamertagInput->SetText("someone_else");  // text in the field must not redirect the payout
    w->redeemButton->Click();
    Settle();
    // The first request was answered with the demand for a captcha, which opens this screen on top
    // while the payout stays pending.
    ASSERT_TRUE(Shown(c->panel));
    EXPECT_TRUE(UIWalletScreen::isRedeeming);
    ASSERT_NE(c->captcha->texture, nullptr);
    EXPECT_EQ(c->captcha->texture->width(), 160);  // the decoded size replaces 1024 x 512

    // The phrase belongs to the account's current image, so it is read from the backend after the
    // image has arrived.
    c->inputField->SetText(backend.CaptchaPhrase(guid));
    c->verifyButton->Click();
    Settle();
    EXPECT_FALSE(Shown(c->panel));
    ASSERT_EQ(backend.Payouts().size(), 1u);
    EXPECT_EQ(backend.Payouts()[0].destination, "linked_fan");
    const auto repeats = backend.Requests("Sats/requestCashout");
    // The first request met the captcha and the second repeats it after the phrase was accepted.
    // The repeat must have no gamertag field, or the payout would go to the name typed in the
    // input.
    ASSERT_EQ(repeats.size(), 2u);
    EXPECT_FALSE(repeats[1].data.contains("gamertag"));
    EXPECT_TRUE(Shown(w->redeemedSetup));
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
}

// The counterpart of the linked case: here the repeated request must still name the gamertag,
// although the captcha came in between.
TEST_F(UIWalletScreenTest, GamertagPayoutAfterCaptchaKeepsTheGamertag) {
    backend.SetBalance(guid, 30);
    backend.SetRequireCaptcha(true);
    w->Show();
    w->gamertagInput->SetText("neo");
    w->redeemGamertagButton->Click();
    Settle();
    c->inputField->SetText(backend.CaptchaPhrase(guid));
    // The field is activated before Submit, as it is when a player has been typing in it.
    c->inputField->ActivateInputField();
    c->inputField->Submit();  // the keyboard's done key verifies too
    Settle();
    ASSERT_EQ(backend.Payouts().size(), 1u);
    EXPECT_EQ(backend.Payouts()[0].destination, "neo");
}

// Giving up on the captcha must bring the buttons back, since no reply will follow that could end
// the redeeming state.
TEST_F(UIWalletScreenTest, ClosingTheCaptchaEndsTheRedeemingState) {
    backend.SetBalance(guid, 30);
    backend.SetRequireCaptcha(true);
    w->Show();
    w->gamertagInput->SetText("neo");
    w->redeemGamertagButton->Click();
    Settle();
    ASSERT_TRUE(Shown(c->panel));
    c->closeButton->Click();
    EXPECT_FALSE(Shown(c->panel));
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
    EXPECT_TRUE(Shown(w->redeemButton));
    EXPECT_FALSE(Shown(w->loadingIndicator));
    // A request sent on closing would have been handled by now, so the checks after it prove that
    // none was paid.
    Settle();
    EXPECT_TRUE(backend.Payouts().empty());
    EXPECT_DOUBLE_EQ(backend.Balance(guid), 30.0);
}

TEST_F(UIWalletScreenTest, WrongPhrasesBringNewImagesAndKeepTheError) {
    c->DoCaptcha([](bool) {});
    Settle();
    c->OnClickVerify("");  // an empty phrase is sent as ""
    // The button is locked while the phrase is being checked and released with the answer, so one
    // phrase is not sent twice.
    EXPECT_FALSE(c->verifyButton->interactable);
    Settle();
    EXPECT_EQ(c->errorMessage->text, "invalid captcha, try again");
    EXPECT_TRUE(c->verifyButton->interactable);
    c->OnClickVerify("wrong");
    Settle();
    EXPECT_EQ(c->errorMessage->text, "invalid captcha, try again");
    // One image for opening the screen and one after each of the two wrong phrases make three.
    EXPECT_EQ(backend.Requests("Captcha/GetCaptcha").size(), 3u);
    EXPECT_EQ(backend.Requests("Captcha/Verify").at(0).body["phrase"], "");
}

// One faulty captcha reply. The name becomes part of the test's name, where GoogleTest accepts
// letters and digits but no spaces, and the reply is kept as JSON text.
struct BadImage {
    const char* name;
    const char* reply;
};

class UICaptchaImageTest : public UIWalletScreenTest, public ::testing::WithParamInterface<BadImage> {};

TEST_P(UICaptchaImageTest, ABadImageShowsNothingAndTheInputsStayUsable) {
    auto reply = engine::Json::Parse(GetParam().reply);
    // Each reply has to be well-formed JSON, so that the fault lies in its content and is met by
    // ShowImage and not by the parser.
    ASSERT_TRUE(reply);
    c->DoCaptcha([](bool) {});
    Settle();
    // A good image has been loaded by now. A rejected reply must leave exactly this texture in
    // place, not a blank or half-built one.
    auto before = c->captcha->texture;
    EXPECT_FALSE(c->ShowImage(*reply));
    EXPECT_EQ(c->captcha->texture, before);
    EXPECT_TRUE(c->verifyButton->interactable);
}

// The cases go from the outside in: no image field, a field of the wrong kind, numbers outside the
// byte range of 0 to 255 (999 and -1), proper bytes that are not a PNG, and text where an array
// belongs.
INSTANTIATE_TEST_SUITE_P(Images, UICaptchaImageTest,
                         ::testing::Values(BadImage{"NoPng", R"({"success":false})"},
                                           BadImage{"PngNotObject", R"({"png":[1,2]})"},
                                           BadImage{"NotBytes", R"({"png":{"data":[137,80,999]}})"},
                                           BadImage{"Negative", R"({"png":{"data":[-1]}})"},
                                           BadImage{"NotPng", R"({"png":{"data":[1,2,3,4,5,6,7,8,9]}})"},
                                           BadImage{"Text", R"({"png":{"data":"89504e47"}})"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIWalletScreenTest, DailyLimitCountsDownToTheNextUtcMidnight) {
    // The clock is set three seconds before midnight UTC, so the countdown starts at 00:00:03 and
    // the day turns within the test.
    engine::DateTime::SetUtcNowForTests(engine::DateTime(2026, 12, 27, 23, 59, 57, 0, engine::DateTimeKind::Utc));
    backend.SetConsumed(guid, 500);  // exactly the limit blocks
    SatsAPI::GetGameData();
    w->Show();
    Settle();
    w->redeemButton->Click();
    EXPECT_TRUE(Shown(w->errorPage));
    EXPECT_FALSE(Shown(w->redeemButton));
    // The limit is noticed before anything is sent, so the screen shows the error without entering
    // the redeeming state.
    EXPECT_FALSE(UIWalletScreen::isRedeeming);
    EXPECT_EQ(w->errorText->text, "Daily sats limit reached, redeem again in: 00:00:03");
    // Eight frames of 0.125 s make exactly one second, since 0.125 has no rounding error in
    // binary.
    auto second = [&] {
        engine.RunFor(1.0f, 0.125f);  // a second of game time; the test clock moves with it
    };
    second();
    second();
    EXPECT_EQ(w->errorText->text, "Daily sats limit reached, redeem again in: 00:00:01");
    // Taken with one second left on the countdown, so the difference counts just the fetches made
    // around midnight.
    const auto fetchesBefore = backend.Requests("Sats/getGameData").size();
    // The third second reaches midnight and the fourth goes past it. The game data must still be
    // fetched once, not again with each further tick.
    second();
    second();
    Settle();
    EXPECT_EQ(backend.Requests("Sats/getGameData").size(), fetchesBefore + 1);  // once the day turned
    EXPECT_TRUE(backend.Payouts().empty());
}

}  // namespace
}  // namespace rewardstest
