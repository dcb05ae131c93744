#pragma once
// UISkillDisplay: the details of one skill as texts and its icon. Every widget is optional;
// numbers are written in the general number format of the current culture.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "world/items/ISkillDisplay.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class UISkillDisplay : public engine::Component, public ISkillDisplay {
public:
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> name;
    engine::Ref<engine::UIText> description;
    engine::Ref<engine::UIText> cooldown;
    engine::Ref<engine::UIText> duration;
    engine::Ref<engine::UIText> effects;

    void Fields(engine::FieldVisitor& v) override;

    // Fills each widget that is set; no skill changes nothing.
    void Refresh(Skill* skill) override;
};
