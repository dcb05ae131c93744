#pragma once
// Type databases of data assets: the singleton list of one kind of data item, looked up by
// id, and the optional saving of per-item state.
//
// Sections:
//   1. BaseScriptableDatabase<TDatabase, T> (the list)
//   2. BaseScriptableTypeDatabase<TDatabase, T> (look-ups, copies, saving)
//
// A concrete database closes the bases over itself and its item kind:
//     class CurrencyDatabase : public BaseScriptableTypeDatabase<CurrencyDatabase, Currency> {};
// The list is authored data: the program never adds to it or removes from it. Look-ups are
// linear scans (lists are small authored sets); the first match wins.
//
// Saved form (only when Save runs): under (the database object's name, "data"), one JSON
// object whose members are item ids and whose values are each item's JSON, in list order.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/ISaveLoad.h"
#include "framework/data/TypeDatabaseRecord.h"
#include "framework/persistence/Database.h"
#include "framework/persistence/IJsonSerializable.h"
#include "framework/runtime/SafeInstancedComponent.h"

namespace Tavik::Core {

// ---- 1. BaseScriptableDatabase ----------------------------------------------------------

template <class TDatabase, class T>
class BaseScriptableDatabase : public SafeInstancedComponent<TDatabase> {
public:
    // An authoring aid (the asset folders the list is filled from); nothing reads it at run time.
    std::vector<std::string> autoFillPaths{"Assets/"};
    // The items, in authored order. Resources owns the assets.
    std::vector<engine::Ref<T>> list;

    void Fields(engine::FieldVisitor& v) override {
        SafeInstancedComponent<TDatabase>::Fields(v);
        v("autoFillPaths", autoFillPaths);
        v("list", list);
    }
};

// ---- 2. BaseScriptableTypeDatabase ------------------------------------------------------

template <class TDatabase, class T>
class BaseScriptableTypeDatabase : public BaseScriptableDatabase<TDatabase, T>, public IJsonSerializable, public ISaveLoad {
    static_assert(std::is_base_of_v<BaseScriptableType, T>, "the items of a type database are BaseScriptableTypes");

public:
    // The first item of the singleton database with this id; null when none has it or there is
    // no database.
    static T* Get(std::string_view id) {
        TDatabase* database = TDatabase::instance();
        return database ? database->_Get(id) : nullptr;
    }

    // A runtime copy of Get(id), after OnInstanceInitialized; the caller owns it. Null when
    // the id names no item.
    static std::unique_ptr<T> CreateInstance(std::string_view id) {
        TDatabase* database = TDatabase::instance();
        if (!database) return nullptr;
        std::unique_ptr<T> copy = database->_CreateInstance(id);
        if (copy) copy->OnInstanceInitialized();
        return copy;
    }

    // As Get, on the singleton's list whichever database it is called on.
    T* _Get(std::string_view id) const {
        TDatabase* database = TDatabase::instance();
        return database ? detail::FindItemByType(database->list, id) : nullptr;
    }

    // A copy of the matching item without the OnInstanceInitialized call.
    std::unique_ptr<T> _CreateInstance(std::string_view id) const {
        T* item = _Get(id);
        if (!item) return nullptr;
        return engine::Instantiate(*item);
    }

    engine::JsonNode SerializeJSON() final { return detail::SerializeItems(this->list); }

    void DeserializeJSON(const engine::JsonNode& data) final { detail::DeserializeItems(this->list, data); }

    void Save() final { Database::Write<engine::JsonNode>(StoreName(), "data", SerializeJSON()); }

    void Load() final { DeserializeJSON(detail::ReadDatabaseRecord(StoreName())); }

private:
    std::string StoreName() const { return this->sceneObject() ? this->sceneObject()->name : std::string(); }
};

}  // namespace Tavik::Core
