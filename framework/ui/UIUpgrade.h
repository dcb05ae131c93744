/*
 * Holds the widget references and text affixes of one upgrade panel together with the upgrade it
 * is bound to. Binding, display and purchase feedback are virtual, and the base class's own calls
 * between them reach a derived panel's overrides.
 */
#pragma once
// UIUpgrade: the framework's panel for one upgrade: name, icon, current affect, next-level
// difference and level, around one purchase button.

#include <string>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class ParticleSystem;
class UIImage;
class UIText;
}  // namespace engine

class Upgrade;
class UIPurchaseableButton;

namespace Tavik::UI {

class UIUpgrade : public engine::Component {
public:
    // When true, OnStart binds presetUpgrade; otherwise the panel stays unbound until a caller
    // uses SetUpgrade.
    bool setUpgrade = false;
    engine::Ref<Upgrade> presetUpgrade;
    bool useAnimations = false;
    bool useHintBubble = false;
    engine::Ref<UIPurchaseableButton> buyButton;
    engine::Ref<engine::UIText> upgradeName;
    engine::Ref<engine::UIText> upgradeAffect;
    std::string nextLevelAffectPrefix = "(+";
    std::string nextLevelAffectSuffix = ")";
    engine::Ref<engine::UIText> upgradeAffectNextLevel;
    std::string levelPrefix = "Level ";
    std::string levelSuffix;
    engine::Ref<engine::UIText> level;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::ParticleSystem> particle;
    engine::Ref<engine::Animator> animator;
    // Set by the first SetUpgrade call, even one with null, and not cleared again by this class.
    bool isInitialized = false;
    engine::Ref<Upgrade> upgrade;

    virtual void SetUpgrade(Upgrade* value);
    void OnStart() override;
    void OnEnabled() override;
    virtual void Refresh();
    virtual void CompletePurchase();
    void Fields(engine::FieldVisitor& v) override;
};

}  // namespace Tavik::UI
