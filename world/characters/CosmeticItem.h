#pragma once
// Cosmetic items: the data assets of what a character can wear, their reference by id and
// their database.
//
// Sections:
//   1. CosmeticItem
//   2. CosmeticItemReference
//   3. CosmeticItemDatabase

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"

namespace engine {
class SceneObject;
}

// ---- 1. CosmeticItem --------------------------------------------------------------------

class CosmeticItem : public Tavik::Core::BaseScriptableType {
public:
    std::string name;
    std::string description;
    std::shared_ptr<engine::Sprite> icon;
    // The template shown when the item flies as a pickup.
    engine::Ref<engine::SceneObject> worldModel;

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. CosmeticItemReference -----------------------------------------------------------

class CosmeticItemReference : public Tavik::Core::BaseScriptableTypeReference<CosmeticItem> {
public:
    using BaseScriptableTypeReference::BaseScriptableTypeReference;
    CosmeticItem* data() override;
};

// ---- 3. CosmeticItemDatabase ------------------------------------------------------------

namespace Tavik::Components {

class CosmeticItemDatabase
    : public Tavik::Core::BaseScriptableTypeDatabase<CosmeticItemDatabase, CosmeticItem> {};

}  // namespace Tavik::Components
