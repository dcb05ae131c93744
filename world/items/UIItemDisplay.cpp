/*
 * Copies an item's texts and icon into the widgets on each Refresh; nothing here watches the item,
 * so a later change shows only after another call.
 */
#include "world/items/UIItemDisplay.h"

#include "engine/types/Types.h"
#include "world/items/Weapon.h"

ENGINE_REGISTER(UIItemDisplay, engine::Component);

void UIItemDisplay::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("itemName", itemName);
    v("itemType", itemType);
    v("itemStats", itemStats);
    v("itemIcon", itemIcon);
}

void UIItemDisplay::Refresh(const Tavik::ItemSystem::Item* item) {
    if (engine::UIText* label = itemName.Get()) label->text = item ? item->displayName() : std::string();
    if (engine::UIText* label = itemType.Get()) label->text = item ? item->itemTypeString() : std::string();
    if (engine::UIImage* image = itemIcon.Get()) image->sprite = item ? item->displayIcon() : nullptr;
    if (engine::UIText* label = itemStats.Get()) {
        // A null item gives a null pointer here. The cast only gives access to the stats; whether
        // they are shown also depends on what itemType answers.
        const auto* equipable = dynamic_cast<const Tavik::ItemSystem::EquipableItem*>(item);
        const bool isWeapon = item && item->itemType() == typeid(Tavik::ItemSystem::Weapon);
        label->text = isWeapon && equipable ? equipable->stats.GetCompleteAffectString() : std::string();
    }
}
