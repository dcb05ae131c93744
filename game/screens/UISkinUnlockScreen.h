#pragma once
// UISkinUnlockScreen: the offer of a skin whose play count was just completed, shown at the
// end of the level map's unlock animation. Claiming it costs a rewarded video and makes the
// skin owned and selected; declining flies its preview to the shop button, and the skin stays
// purchaseable in the shop. A declined or failed video changes nothing but the buttons.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class Transform;
class UIImage;
class UIRawImage;
}  // namespace engine

class HoleSkin;

class UISkinUnlockScreen : public UIBaseScreen {
public:
    static constexpr float kFlySeconds = 0.85f;
    static constexpr float kCloseDelay = 1.5f;

    static inline engine::Ref<UISkinUnlockScreen> instance;

    engine::Ref<HoleSkin> unlockedSkin;
    Tavik::Ads::AdVariantReference adType;
    engine::Ref<engine::Transform> renderSkinParent;
    engine::Ref<engine::UIImage> shopIMG;
    engine::Ref<engine::Transform> renderSkinShopMarker;
    engine::Ref<engine::Transform> renderSkinDefaultMarker;
    engine::Ref<engine::UIRawImage> renderSkinIcon;

    void OnCreate() override;
    using UIBaseScreen::Show;  // keeps the base overloads visible beside this one
    void Show(HoleSkin* skin);
    void OnClickClaim();
    void OnClickNoThanks();

    void Fields(engine::FieldVisitor& v) override;
};
