#pragma once
// Type databases of scene components: the singleton list of one kind of component item
// (levels, swallowable objects, hole skins, tutorial steps), looked up by id, with the same
// optional saving as the data-asset databases.
//
// Sections:
//   1. BaseComponentDatabase<TDatabase, T> (the list)
//   2. BaseComponentTypeDatabase<TDatabase, T> (look-ups and saving; overridable)

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/ISaveLoad.h"
#include "framework/data/TypeDatabaseRecord.h"
#include "framework/persistence/Database.h"
#include "framework/persistence/IJsonSerializable.h"
#include "framework/runtime/SafeInstancedComponent.h"

namespace Tavik::Core {

// ---- 1. BaseComponentDatabase -----------------------------------------------------------

template <class TDatabase, class T>
class BaseComponentDatabase : public SafeInstancedComponent<TDatabase> {
public:
    // The items, in authored order; weak handles, so a destroyed item counts as none.
    std::vector<engine::Ref<T>> list;

    void Fields(engine::FieldVisitor& v) override {
        SafeInstancedComponent<TDatabase>::Fields(v);
        v("list", list);
    }
};

// ---- 2. BaseComponentTypeDatabase -------------------------------------------------------

template <class TDatabase, class T>
class BaseComponentTypeDatabase : public BaseComponentDatabase<TDatabase, T>, public IJsonSerializable, public ISaveLoad {
    static_assert(std::is_base_of_v<BaseComponentType, T>, "the items of a component database are BaseComponentTypes");

public:
    static T* Get(std::string_view id) {
        TDatabase* database = TDatabase::instance();
        return database ? detail::FindItemByType(database->list, id) : nullptr;
    }

    void DeserializeJSON(const engine::JsonNode& data) override { detail::DeserializeItems(this->list, data); }

    engine::JsonNode SerializeJSON() override { return detail::SerializeItems(this->list); }

    void Load() override { DeserializeJSON(detail::ReadDatabaseRecord(StoreName())); }

    void Save() override { Database::Write<engine::JsonNode>(StoreName(), "data", SerializeJSON()); }

protected:
    std::string StoreName() const { return this->sceneObject() ? this->sceneObject()->name : std::string(); }
};

}  // namespace Tavik::Core
