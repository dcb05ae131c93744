/*
 * Registers the mission asset and its database with the engine, names the asset's stored fields,
 * and resolves a mission type id through that database.
 */
#include "world/quests/MissionData.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(MissionData, Tavik::Core::BaseScriptableType);
ENGINE_REGISTER(Tavik::Components::MissionDatabase, engine::Component);

void MissionData::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("icon", icon);
    v("title", title);
    v("progressPrefix", progressPrefix);
    v("progressSuffix", progressSuffix);
}

MissionData* MissionDataReference::data() { return ResolveThrough<Tavik::Components::MissionDatabase>(); }
