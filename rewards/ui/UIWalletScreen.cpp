/*
 * Runs the cash-out screen from one central redraw: handlers change state first, then Refresh
 * recomputes what is visible from the wallet state in SatsAPI, isRedeeming and the typed gamertag.
 * A redeem click passes the limit check, sets isRedeeming and sends the request through Payout.
 * The reply comes back to OnRedeemed, which ends in the success page, the error page or a captcha
 * that can lead to Payout again. isRedeeming is static and outlives the screen, so replies that
 * find the screen gone must clear it themselves.
 */
#include "rewards/ui/UIWalletScreen.h"

#include <cstdio>

#include "engine/device/Browser.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/Format.h"
#include "engine/loop/DateTime.h"
#include "engine/types/Types.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIInputField.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/SatsAPI.h"
#include "rewards/ui/UICaptchaScreen.h"
#include "rewards/ui/UiSatsBalance.h"

ENGINE_REGISTER(BitCoinSDK::UIWalletScreen, UIBaseScreen);

namespace BitCoinSDK {

namespace {

// An unset reference is skipped, here and in the helpers below, so a scene may leave widgets out.
void SetShown(const engine::Ref<engine::SceneObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}
template <class C>
void SetShown(const engine::Ref<C>& component, bool shown) {
    if (component) component->sceneObject()->SetActive(shown);
}
void SetText(const engine::Ref<engine::UIText>& text, std::string value) {
    if (text) text->text = std::move(value);
}
// Leaves the button with exactly one handler, the latest one passed. A missing button yields an
// empty subscription.
template <class F>
engine::Subscription Listen(const engine::Ref<engine::UIButton>& button, engine::Object* owner, F&& fn) {
    if (!button) return {};
    button->onClick.Clear();  // the screen's handler replaces whatever the scene had
    return button->onClick.Add(owner, std::forward<F>(fn));
}

}  // namespace

void UIWalletScreen::OnCreate() {
    instance = this;
    walletUpdated_ = SatsAPI::onWalletUpdated.Add(this, [this] { Refresh(); });
    Listen(loginButton, this, [this] { OnClickLogin(); });
    Listen(signOutButton, this, [this] { OnClickSignOut(); });
    Listen(redeemButton, this, [this] { OnClickRedeem(); });
    Listen(redeemGamertagButton, this, [this] { OnClickRedeemGamertag(); });
    Listen(okButton, this, [this] { HideError(); });
    Listen(downloadButton, this, [this] { OnClickDownload(); });
    Listen(infoButton, this, [this] { OnClickInfo(); });
    // The length typed decides which gamertag button is shown, so each edit has to redraw.
    if (gamertagInput) fieldChanged_ = gamertagInput->onValueChanged.Add(this, [this](const std::string&) { Refresh(); });
    UIBaseScreen::OnCreate();
}

void UIWalletScreen::OnDestroyed() {
    SatsAPI::onWalletUpdated.Remove(walletUpdated_);
    if (gamertagInput) gamertagInput->onValueChanged.Remove(fieldChanged_);
    // A newer screen may already have taken over instance; only the screen it still points to may
    // clear it.
    if (instance.Get() == this) instance = nullptr;
}

void UIWalletScreen::Show() {
    Refresh();
    UIBaseScreen::Show();
}

void UIWalletScreen::Refresh() {
    const bool linked = SatsAPI::isWalletLinked();
    SetText(userText, linked ? "You're logged in as <color=#FFDC31>" + SatsAPI::WalletUserName : std::string());
    SetShown(signOutButton, linked);

    SetText(withdrawLimit, "getting withdraw limit...");
    // The reply can arrive after the screen is destroyed; the captured Ref then tests false and
    // the text is left alone.
    engine::Ref<UIWalletScreen> self(this);
    SatsAPI::GetWithdrawLimit([self](std::int32_t limit) {
        if (self) SetText(self->withdrawLimit, engine::Format("You can withdraw up to {0} a day", limit));
    });

    // These five lines also undo the success page of OnRedeemed, which is why that page can end
    // with a plain Refresh.
    SetShown(cashOutText, true);
    SetShown(balanceDisplay, true);
    SetShown(loginSetup, !linked);
    SetShown(loggedInSetup, linked);
    SetShown(redeemedSetup, false);

    const bool r = isRedeeming;
    const std::size_t typed = gamertagInput ? gamertagInput->displayedText().size() : 0;
    SetShown(loginButton, !r && SatsAPI::showWalletLogin);
    SetShown(downloadButton, !r && !SatsAPI::showWalletLogin);
    SetShown(orSplitter, true);
    SetShown(redeemButton, !r);
    SetShown(gamertagInput, !r);
    // The two gamertag buttons exclude each other: a length of 0 or 1 shows the invalid one, 2 or
    // more the working one, and during a payout neither is shown.
    SetShown(redeemGamertagButton, !r && typed > 1);
    SetShown(redeemGamertagButtonInvalid, !r && typed < 2);
    SetShown(loadingIndicator, r);
    SetShown(loadingIndicatorGamertag, r);
    // Comes last because the switches above change what the layout has to place.
    if (layout) engine::LayoutRebuild(*layout);
}

// Tells whether a payout may be sent, and starts the countdown page when it may not. Without game
// data the day's use is unknown, so the request goes out and the reply decides. With a limit of
// 100, 99 consumed still passes and 100 is blocked.
bool UIWalletScreen::CheckCanRedeem() {
    if (!SatsAPI::localGameData || SatsAPI::localGameData->satsConsumed < SatsAPI::withdrawLimit()) return true;
    SetShown(redeemButton, false);
    // Stops an earlier countdown so that two routines never write the error text side by side.
    if (countdown_.IsRunning()) StopRoutine(countdown_);
    countdown_ = StartRoutine(DoCountdown());
    return false;
}

// Expects isRedeeming to be set already. The gamertag travels with the callback so that OnRedeemed
// can repeat the same request after a captcha.
void UIWalletScreen::Payout(std::optional<std::string> gamertag) {
    engine::Ref<UIWalletScreen> self(this);
    SatsAPI::requestPayout(gamertag, [self, gamertag](bool ok, const engine::JsonNode& reply) {
        if (self) {
            self->OnRedeemed(ok, reply, gamertag);
        } else {
            // Nobody is left to redraw, but the static flag would make the next screen open with
            // its inputs hidden.
            isRedeeming = false;
        }
    });
}

void UIWalletScreen::OnClickRedeem() {
    if (!CheckCanRedeem()) return;
    // Set before Refresh, which reads it to hide the inputs and show the loading indicators.
    isRedeeming = true;
    Refresh();
    Payout(std::nullopt);
}

void UIWalletScreen::OnClickRedeemGamertag() {
    if (!CheckCanRedeem()) return;
    SetShown(loginButton, false);
    isRedeeming = true;
    Refresh();
    // Without an input field this sends an empty string, not nullopt, so the request keeps its
    // gamertag form.
    Payout(gamertagInput ? gamertagInput->text() : std::string());
}

void UIWalletScreen::OnRedeemed(bool success, const engine::JsonNode& reply, std::optional<std::string> gamertag) {
    const bool isObject = reply.is_object();
    const auto successIt = isObject ? reply.find("success") : reply.end();
    // Both signs must agree: the request's own flag and a boolean true under "success". A number
    // or a string there counts as failure.
    if (success && successIt != reply.end() && successIt->is_boolean() && successIt->get<bool>()) {
        SetShown(cashOutText, false);
        SetShown(balanceDisplay, false);
        SetShown(loginSetup, false);
        SetShown(loggedInSetup, false);
        SetShown(loadingIndicator, false);
        SetShown(loadingIndicatorGamertag, false);
        SetShown(redeemedSetup, true);
        const auto consumedIt = reply.find("consumed");
        const engine::JsonNode consumed = consumedIt != reply.end() ? *consumedIt : engine::JsonNode();
        SetText(amountTransfered, engine::Json::Dump(consumed));
        const double held = SatsAPI::SatsBalance();
        const double paid = consumed.is_number() ? consumed.get<double>() : 0.0;
        // The remainder is worked out here from the held balance. With 112.5 held and 100
        // consumed, 12.5 is left and shown as 12, because halves go to the even neighbour.
        SetText(amountLeftover,
                "Your remaining balance is <color=#FFDC31>" + std::to_string(RoundSats(held - paid)) + " SATs");
        engine::Ref<UIWalletScreen> self(this);
        Tavik::Core::CInvoker::InvokeDelayed(
            [self] {
                if (self) self->Refresh();
            },
            5.0f);
        // Cleared while the success page is still up, so the delayed Refresh finds the screen idle
        // and brings the inputs back.
        isRedeeming = false;
        return;
    }
    const auto errorIt = isObject ? reply.find("error") : reply.end();
    if (errorIt == reply.end()) {
        ShowError("An error occured, please try again");
        return;
    }
    const std::string error = errorIt->is_string() ? errorIt->get<std::string>() : engine::Json::Dump(*errorIt);
    if (error == "require captcha") {
        UICaptchaScreen* captcha = UICaptchaScreen::instance.Get();
        // With no captcha screen to open, the demand itself becomes the error message, and OK
        // returns the screen to idle.
        if (captcha == nullptr) {
            ShowError(error);
            return;
        }
        engine::Ref<UIWalletScreen> self(this);
        // isRedeeming stays set while the captcha is open. A solved one sends the payout again,
        // and its reply passes through OnRedeemed like the first.
        captcha->DoCaptcha([self, gamertag](bool solved) {
            if (!self) {
                isRedeeming = false;
                return;
            }
            if (solved) {
                self->Payout(gamertag);  // the same form as the request that was answered
            } else {
                isRedeeming = false;  // the player closed the captcha
                self->Refresh();
            }
        });
        return;
    }
    ShowError(error);
}

// Leaves isRedeeming as it is; after a failed payout the inputs stay hidden until HideError clears
// it.
void UIWalletScreen::ShowError(const std::string& message) {
    SetText(errorText, message);
    SetShown(errorPage, true);
}

// Also closes the countdown page: DoCountdown sees the inactive page at its next check and ends,
// and Refresh restores the redeem button that CheckCanRedeem hid.
void UIWalletScreen::HideError() {
    SetShown(errorPage, false);
    isRedeeming = false;
    Refresh();
}

// Whole seconds only, the fraction is dropped: 3725.9 s gives "01:02:05". Hours do not wrap, so a
// full day reads "24:00:00".
std::string UIWalletScreen::CountdownText(std::int64_t ticksLeft) {
    if (ticksLeft < 0) ticksLeft = 0;
    const std::int64_t seconds = ticksLeft / engine::TimeSpan::TicksPerSecond;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

engine::Routine UIWalletScreen::DoCountdown() {
    // The next UTC midnight, fixed once at the start so that the target does not move on when the
    // day changes. Started at 21:30 UTC, the text begins at 02:30:00.
    const engine::DateTime tomorrow = engine::DateTime::UtcNow().Date().Add(engine::TimeSpan::FromHours(24));
    // Has to precede the loop, which ends at once on an inactive page.
    SetShown(errorPage, true);
    bool fetched = false;
    while (errorPage && errorPage->activeSelf() && SatsAPI::localGameData &&
           SatsAPI::localGameData->satsConsumed >= SatsAPI::withdrawLimit()) {
        const engine::DateTime now = engine::DateTime::UtcNow();
        SetText(errorText, "Daily sats limit reached, redeem again in: " + CountdownText(tomorrow.Ticks() - now.Ticks()));
        // Past midnight the text stays at 00:00:00 and the game data is requested once. The loop
        // goes on until consumption falls below the limit or the page is closed.
        if (!fetched && now.Date().Ticks() >= tomorrow.Ticks()) {
            fetched = true;
            SatsAPI::GetGameData();
        }
        co_await engine::Seconds{1.0f};
    }
}

void UIWalletScreen::OnClickInfo() { SetShown(infoPage, true); }
void UIWalletScreen::OnClickLogin() { SatsAPI::LinkWalletOAuth(); }
void UIWalletScreen::OnClickDownload() {
    if (SatsAPI::instance && !SatsAPI::instance->trackingLink.empty()) engine::Browser::OpenURL(SatsAPI::instance->trackingLink);
}
// Neither this nor OnClickLogin touches the widgets; the screen follows when onWalletUpdated runs
// Refresh.
void UIWalletScreen::OnClickSignOut() { SatsAPI::UnlinkWallet(); }

void UIWalletScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("loginSetup", loginSetup);
    v("loggedInSetup", loggedInSetup);
    v("redeemedSetup", redeemedSetup);
    v("balanceDisplay", balanceDisplay);
    v("cashOutText", cashOutText);
    v("errorPage", errorPage);
    v("infoPage", infoPage);
    v("orSplitter", orSplitter);
    v("withdrawLimit", withdrawLimit);
    v("userText", userText);
    v("amountTransfered", amountTransfered);
    v("amountLeftover", amountLeftover);
    v("errorText", errorText);
    v("loginButton", loginButton);
    v("downloadButton", downloadButton);
    v("redeemButton", redeemButton);
    v("redeemGamertagButton", redeemGamertagButton);
    v("infoButton", infoButton);
    v("signOutButton", signOutButton);
    v("okButton", okButton);
    v("redeemGamertagButtonInvalid", redeemGamertagButtonInvalid);
    v("gamertagInput", gamertagInput);
    v("loadingIndicator", loadingIndicator);
    v("loadingIndicatorGamertag", loadingIndicatorGamertag);
    v("layout", layout);
}

}  // namespace BitCoinSDK
