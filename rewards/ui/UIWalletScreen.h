#pragma once
// UIWalletScreen: the cash-out screen. It shows the linked payment-service account or a
// gamertag field, the daily withdraw limit, sends the payout request, asks for a captcha when
// the backend demands one, and blocks payouts for the rest of the UTC day once the player has
// cashed out the day's limit.
//
// Sections: fields; the protocol (show, refresh, payouts, error page, buttons); callbacks.
//
// States: idle -> redeeming (`isRedeeming`: inputs hidden, loading shown) -> the success page
// (5 s, then back through Refresh), or the error page (until OK), or the captcha (then
// redeeming again, or idle when the player closes it). The payout repeated after a captcha
// keeps the form of the first request: to the linked account, or to the gamertag then typed.
// The daily limit checked before a payout is the backend's withdraw limit, the same figure the
// screen shows.

#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "engine/serialization/Json.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class RectTransform;
class SceneObject;
class UIButton;
class UIInputField;
class UIText;
}  // namespace engine

namespace BitCoinSDK {

class UIWalletScreen : public UIBaseScreen {
public:
    // ---- Fields -------------------------------------------------------------------------

    engine::Ref<engine::SceneObject> loginSetup, loggedInSetup, redeemedSetup, balanceDisplay, cashOutText, errorPage,
        infoPage, orSplitter;
    engine::Ref<engine::UIText> withdrawLimit, userText, amountTransfered, amountLeftover, errorText;
    engine::Ref<engine::UIButton> loginButton, downloadButton, redeemButton, redeemGamertagButton, infoButton,
        signOutButton, okButton;
    engine::Ref<engine::SceneObject> redeemGamertagButtonInvalid;
    engine::Ref<engine::UIInputField> gamertagInput;
    engine::Ref<engine::SceneObject> loadingIndicator, loadingIndicatorGamertag;
    engine::Ref<engine::RectTransform> layout;

    static inline engine::Ref<UIWalletScreen> instance;
    static inline bool isRedeeming = false;

    // ---- The protocol -------------------------------------------------------------------

    void Show() override;
    void Refresh();
    void OnClickRedeem();
    void OnClickRedeemGamertag();
    bool CheckCanRedeem();
    // `gamertag`: the form of the request answered (none: the linked account).
    void OnRedeemed(bool success, const engine::JsonNode& reply, std::optional<std::string> gamertag);
    void ShowError(const std::string& message);
    void HideError();
    void OnClickInfo();
    void OnClickLogin();
    void OnClickDownload();
    void OnClickSignOut();
    engine::Routine DoCountdown();

    // "HH:MM:SS" of the time left until `tomorrow` (never negative).
    static std::string CountdownText(std::int64_t ticksLeft);

    // ---- Callbacks ----------------------------------------------------------------------

    void OnCreate() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;

private:
    void Payout(std::optional<std::string> gamertag);

    engine::Subscription walletUpdated_;
    engine::Subscription fieldChanged_;
    engine::RoutineHandle countdown_;
};

}  // namespace BitCoinSDK
