#pragma once
// DisableOnInActive: the level label and the attention arrows of an upgrade button. Every late
// frame the label shows "<prefix> LVL. <level>" of the button's item, and the arrows show while
// the player can buy the next level, with money or, when short of it, through the button's video.
//
// Main thread only.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIPurchaseableButton.h"

class DisableOnInActive : public engine::Component {
public:
    engine::Ref<UIPurchaseableButton> self;
    Tavik::Ads::AdVariantReference adVariant;
    engine::Ref<engine::UIText> upgradeButtonText;
    std::vector<engine::Ref<engine::UIImage>> arrows;
    std::string upgradeButtonPrefix;

    void OnCreate() override;
    void OnLateFrame() override;

    // True when the player can neither pay for the next level nor is offered its video.
    bool ShouldHideArrow() const;

    void Fields(engine::FieldVisitor& v) override;
};
