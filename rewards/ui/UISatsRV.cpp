/*
 * Ties the accept button to ad availability. Show calls GetRV, which sets the button and schedules
 * itself again while no video is ready. Accepting plays the video: a watched one requests the
 * reward and closes the screen, an unwatched one returns to GetRV.
 */
#include "rewards/ui/UISatsRV.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/UISelectable.h"
#include "framework/data/AdVariant.h"
#include "framework/runtime/CInvoker.h"
#include "rewards/SatsAPI.h"
#include "services/AdManager.h"

ENGINE_REGISTER(BitCoinSDK::UISatsRV, UIBaseScreen);

namespace BitCoinSDK {

void UISatsRV::OnCreate() {
    instance = this;
    if (acceptButton) {
        acceptButton->onClick.Clear();
        acceptButton->onClick.Add(this, [this] { OnClickAccept(); });
    }
    if (cancelButton) {
        cancelButton->onClick.Clear();
        cancelButton->onClick.Add(this, [this] { OnClickReject(); });
    }
    UIBaseScreen::OnCreate();
}

void UISatsRV::OnDestroyed() {
    // A later screen may already own the static reference, so it is cleared only if it still
    // points here.
    if (instance.Get() == this) instance = nullptr;
}

void UISatsRV::Show() {
    UIBaseScreen::Show();
    GetRV();
}

void UISatsRV::GetRV() {
    if (!acceptButton) return;
    acceptButton->interactable = false;
    Tavik::Ads::AdVariantReference placement(kPlacement);
    acceptButton->interactable = Tavik::Ads::AdManager::IsRewardedAvailable(placement, "");
    // A ready video ends the polling; availability is next checked on Show or after an unwatched
    // video.
    if (acceptButton->interactable) return;
    // The poll lasts as long as the offer shows: a hidden screen asks no more.
    engine::Ref<UISatsRV> self(this);
    Tavik::Core::CInvoker::InvokeDelayed(
        [self] {
            if (self && self->isVisible()) self->GetRV();
        },
        1.0f);
}

void UISatsRV::OnClickAccept() {
    Tavik::Ads::AdVariantReference placement(kPlacement);
    engine::Ref<UISatsRV> self(this);
    Tavik::Ads::AdManager::ShowRewarded(placement, [self](bool watched) {
        if (watched) {
            // Requested even if the screen was destroyed during the video, so the player keeps the
            // reward; only hiding needs the screen.
            SatsAPI::GetGameRVReward();
            if (self) self->anim ? self->Hide() : self->HideInstant();
        } else if (self) {
            self->GetRV();  // the offer stays open
        }
    });
}

void UISatsRV::OnClickReject() { anim ? Hide() : HideInstant(); }

void UISatsRV::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("acceptButton", acceptButton);
    v("cancelButton", cancelButton);
}

}  // namespace BitCoinSDK
