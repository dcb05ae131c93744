/*
 * Gives field visitors an item's texts, icon and model after the inherited fields, and lets an
 * item reference find its item through the item database, registered here as a component.
 */
#include "world/characters/CosmeticItem.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(CosmeticItem, Tavik::Core::BaseScriptableType);
ENGINE_REGISTER(Tavik::Components::CosmeticItemDatabase, engine::Component);

void CosmeticItem::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("name", name);
    v("description", description);
    v("icon", icon);
    v("worldModel", worldModel);
}

CosmeticItem* CosmeticItemReference::data() {
    return ResolveThrough<Tavik::Components::CosmeticItemDatabase>();
}
