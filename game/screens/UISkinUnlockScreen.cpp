/*
 * Shows one skin offer at a time and resolves it through one of two buttons. Show stores the skin
 * and resets the preview; both handlers later work from that stored skin. The claim path waits for
 * the ad callback before it changes anything, while the decline path runs a flight animation and a
 * separate close timer side by side. Callbacks that outlive the click hold Refs and test them,
 * because the screen or its images may be gone by then.
 */
#include "game/screens/UISkinUnlockScreen.h"

#include "engine/animation/Methods.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/runtime/SimpleTimer.h"
#include "game/meta/HoleSkin.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UINewStickerNotification.h"
#include "services/AdManager.h"
#include "services/AnalyticsManager.h"

ENGINE_REGISTER(UISkinUnlockScreen, UIBaseScreen);
ENGINE_METHOD(UISkinUnlockScreen, OnClickClaim);
ENGINE_METHOD(UISkinUnlockScreen, OnClickNoThanks);

void UISkinUnlockScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
}

void UISkinUnlockScreen::Show(HoleSkin* skin) {
    UIBaseScreen::Show();
    // Either button may have left the buttons disabled when the previous offer closed.
    EnableButtons(true);
    UINewStickerNotification::SendShopUpdateNotification();
    unlockedSkin = skin;
    if (renderSkinIcon) {
        engine::Transform* preview = renderSkinIcon->transform();
        // Declining leaves the preview shrunk and moved, so scale and position are reset before
        // the next skin appears.
        preview->SetLocalScale(engine::Vector3::one());
        if (renderSkinDefaultMarker) preview->SetLocalPosition(renderSkinDefaultMarker->localPosition());
    }
    if (engine::Transform* parent = renderSkinParent.Get()) {
        const std::string name = skin ? skin->sceneObject()->name : std::string();
        for (std::size_t i = 0; i < parent->childCount(); ++i) {
            engine::Transform* child = parent->GetChild(i);
            // The preview model is found by exact name: a child is active only if its scene object
            // is named like the skin's. Renaming one of the two leaves no model visible.
            child->sceneObject()->SetActive(child->sceneObject()->name == name);
        }
    }
}

void UISkinUnlockScreen::OnClickClaim() {
    engine::Ref<UISkinUnlockScreen> self(this);
    Tavik::Ads::AdManager::ShowRewarded(adType, [self](bool watched) {
        if (!self) return;
        if (!watched) {
            // Without a full view the offer stays open and can be tried again.
            self->EnableButtons(true);
            return;
        }
        self->EnableButtons(false);
        if (self->anim) self->Hide();
        else self->HideInstant();
        HoleSkin* skin = self->unlockedSkin.Get();
        // The screen is already closing here, so an offer without a skin still ends, only with no
        // reward.
        if (!skin) return;
        skin->LevelUp(1);
        HoleSkin::SetSelectedSkin(skin);
        if (PlayerCharacter* hole = PlayerCharacter::localPlayer.Get()) hole->ShowSkin(skin);
        TavikAnalytics::SlabwellAnalyticsManager::OnUnlockSkin(skin->type, "Collected");
    });
}

void UISkinUnlockScreen::OnClickNoThanks() {
    // Blocks a second click while the preview is flying.
    EnableButtons(false);
    if (shopIMG) shopIMG->sceneObject()->SetActive(true);
    engine::Ref<engine::UIRawImage> preview = renderSkinIcon;
    engine::Ref<engine::Transform> from = renderSkinDefaultMarker;
    engine::Ref<engine::Transform> via = renderSkinShopMarker;
    engine::Ref<engine::UIImage> to = shopIMG;
    Tavik::Core::SimpleAnimation::AnimateLinear(kFlySeconds, [preview, from, via, to](float t) {
        if (!preview || !from || !via || !to) return;
        engine::Transform* p = preview->transform();
        const engine::Vector3 scale = p->localScale();
        // Each call closes the fraction t of the gap still left, starting from the current scale,
        // and lands on the marker's scale at t = 1.
        p->SetLocalScale(scale + (via->localScale() - scale) * t);
        const engine::Vector3 a = from->localPosition();
        const engine::Vector3 b = via->localPosition();
        const engine::Vector3 c = to->transform()->localPosition();
        const float u = 1.0f - t;
        // Quadratic Bezier curve: t = 0 gives a, t = 0.5 gives a/4 + b/2 + c/4, t = 1 gives c. The
        // points are local positions, so markers, button and preview need the same parent space.
        p->SetLocalPosition(a * (u * u) + b * (2.0f * u * t) + c * (t * t));
    });
    engine::Ref<UISkinUnlockScreen> self(this);
    // The delay outlasts the flight (1.5 s against 0.85 s), which leaves the shop image up for
    // about 0.65 s after landing.
    Tavik::Core::SimpleTimer::Create(kCloseDelay, [self] {
        if (!self) return;
        if (self->shopIMG) self->shopIMG->sceneObject()->SetActive(false);
        self->HideInstant();
    });
    if (HoleSkin* skin = unlockedSkin.Get()) TavikAnalytics::SlabwellAnalyticsManager::OnUnlockSkin(skin->type, "Rejected");
}

void UISkinUnlockScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("unlockedSkin", unlockedSkin);
    v("adType", adType);
    v("renderSkinParent", renderSkinParent);
    v("shopIMG", shopIMG);
    v("renderSkinShopMarker", renderSkinShopMarker);
    v("renderSkinDefaultMarker", renderSkinDefaultMarker);
    v("renderSkinIcon", renderSkinIcon);
}
