#pragma once
// UIItemDisplay: a view of one item: its name, its kind, its icon and, for weapons, its stats.
// Each widget may be left unset; an unset one is skipped.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

namespace Tavik::ItemSystem {
class Item;
}

class UIItemDisplay : public engine::Component {
public:
    engine::Ref<engine::UIText> itemName;
    engine::Ref<engine::UIText> itemType;
    engine::Ref<engine::UIText> itemStats;
    engine::Ref<engine::UIImage> itemIcon;

    void Fields(engine::FieldVisitor& v) override;

    // displayName, itemTypeString, displayIcon, and the complete affect text of the stats of
    // a weapon (empty for other kinds). No item empties the view.
    void Refresh(const Tavik::ItemSystem::Item* item);
};
