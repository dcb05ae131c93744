/*
 * Offers a money and sats bonus for a rewarded video and pays it out. The claim button starts the
 * video, and a watched one leads, after a short delay, to PayBonus, which closes the screen.
 */
#include "game/screens/UIBonusBundleScreen.h"

#include "engine/animation/Methods.h"
#include "engine/math/Random.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/Currency.h"
#include "framework/runtime/CInvoker.h"
#include "game/core/FXManager.h"
#include "game/play/PlayerCharacter.h"
#include "rewards/SatsAPI.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UIBonusBundleScreen, UIBaseScreen);

ENGINE_METHOD(UIBonusBundleScreen, BTNOnClaimReward);

void UIBonusBundleScreen::OnCreate() {
    UIBaseScreen::OnCreate();
    Instance = this;
}

bool UIBonusBundleScreen::IsOpen() {
    UIBonusBundleScreen* screen = Instance.Get();
    return screen && screen->panel && screen->panel->activeSelf();
}

void UIBonusBundleScreen::BTNOnClaimReward() {
    // The video and the delay both outlast this call, so the callbacks hold a reference and check
    // it before paying.
    engine::Ref<UIBonusBundleScreen> self(this);
    Tavik::Ads::AdManager::ShowRewarded(placement_, [self](bool watched) {
        if (!watched) return;
        Tavik::Core::CInvoker::InvokeDelayed(
            [self] {
                if (self) self->PayBonus();
            },
            0.2f);
    });
}

int UIBonusBundleScreen::BonusMoney(const std::function<int(int)>& pick) {
    // The + 1 makes the upper bound reachable: pick gets 260 and returns 0 to 259, giving 40 to
    // 299.
    return kMinMoney + pick(kMaxMoney - kMinMoney + 1);
}

void UIBonusBundleScreen::PayBonus() {
    if (CurrencyQuantity* money = Currency::playerMoney())
        money->Add(BonusMoney([](int n) { return engine::Random::Range(0, n); }));
    SatsAPI::GetReward();
    HideInstant();
    if (PlayerCharacter* hole = PlayerCharacter::localPlayer.Get())
        FXManager::MakeMoneyExplosionEffect(hole->transform()->position() + engine::Vector3{0.0f, 0.5f, 0.0f});
}
