#pragma once
// Mission types: MissionData (a data asset with the texts and icon of one kind of mission),
// the MissionDatabase that holds them, and MissionDataReference, a mission type by id.

#include <memory>
#include <string>

#include "engine/render/Sprite.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"

class MissionData : public Tavik::Core::BaseScriptableType {
public:
    std::shared_ptr<engine::Sprite> icon;
    std::string title;
    std::string progressPrefix;
    std::string progressSuffix;

    void Fields(engine::FieldVisitor& v) override;
};

namespace Tavik::Components {
class MissionDatabase : public Tavik::Core::BaseScriptableTypeDatabase<MissionDatabase, MissionData> {};
}  // namespace Tavik::Components

class MissionDataReference : public Tavik::Core::BaseScriptableTypeReference<MissionData> {
public:
    using BaseScriptableTypeReference::BaseScriptableTypeReference;

    // An empty id becomes "NONE"; then the database's entry, or null.
    MissionData* data() override;
};
