/*
 * Writes one skill's details into the widgets as they stand when Refresh is called; it subscribes
 * to nothing, so the texts stay as they are until the next call.
 */
#include "world/items/UISkillDisplay.h"

#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "world/items/Skill.h"

ENGINE_REGISTER(ISkillDisplay);
ENGINE_REGISTER(UISkillDisplay, engine::Component, ISkillDisplay);

void UISkillDisplay::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("icon", icon);
    v("name", name);
    v("description", description);
    v("cooldown", cooldown);
    v("duration", duration);
    v("effects", effects);
}

void UISkillDisplay::Refresh(Skill* skill) {
    if (!skill) return;
    if (engine::UIText* label = name.Get()) label->text = skill->name;
    if (engine::UIText* label = description.Get()) label->text = skill->description;
    // This is the reduced time, not baseCooldownTime: with Skill's own formula, a base of 10 and a
    // cooldown.reduce of 25 show 8 seconds.
    if (engine::UIText* label = cooldown.Get()) label->text = engine::ToString(skill->cooldownTime()) + "s Cooldown";
    if (engine::UIText* label = duration.Get()) {
        const float activeFor = skill->duration();
        // A duration of 3 is written with its seconds; 0 or less reads "Instant".
        label->text = activeFor > 0.0f ? engine::ToString(activeFor) + "s Duration" : std::string("Instant");
    }
    if (engine::UIText* label = effects.Get()) label->text = skill->stats.GetCompleteAffectString();
    if (engine::UIImage* image = icon.Get()) image->sprite = skill->icon;
}
