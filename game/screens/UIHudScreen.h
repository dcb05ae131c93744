#pragma once
// UIHudScreen: the HUD around the round: the level's food silhouette and the home button that
// abandons the round (nothing is paid, no attempt is counted).

#include "engine/core/Ref.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "framework/ui/UIBaseScreen.h"

class UIHudScreen : public UIBaseScreen {
public:
    engine::Ref<engine::UIImage> silhouetteFoodIcon;
    engine::Ref<engine::UIImage> silhouetteFoodIconFill;
    // The home button; its click abandons the round.
    engine::Ref<engine::UIButton> homeButton;

    static inline engine::Ref<UIHudScreen> instance;

    void OnCreate() override;
    void Show() override;
    void ShowHomeButton();
    void HideHomeButton();
    void OnClickReset();

    void Fields(engine::FieldVisitor& v) override;
};
