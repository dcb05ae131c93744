#pragma once
// UISatsRV: offers a rewarded video for bonus sats. The accept button is usable while a video
// is available (asked again every second until one is, for as long as the screen shows); a
// watched video asks the backend for the video reward, which carries the revenue of the last
// watched-ad report.

#include "engine/core/Ref.h"
#include "engine/types/Fields.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class UIButton;
}

namespace BitCoinSDK {

class UISatsRV : public UIBaseScreen {
public:
    static constexpr const char* kPlacement = "BTC_RV_SatsBonus";

    static inline engine::Ref<UISatsRV> instance;

    engine::Ref<engine::UIButton> acceptButton;
    engine::Ref<engine::UIButton> cancelButton;

    void Show() override;
    void GetRV();
    void OnClickAccept();
    void OnClickReject();

    void OnCreate() override;
    void OnDestroyed() override;
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace BitCoinSDK
