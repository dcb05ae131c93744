#pragma once
// BaseScriptableTypeInstancedInventoryEntityModule<TItem, TDatabase>: an inventory of item
// copies rather than amounts: runtime copies of database items, grouped by item id, each with
// its own placement, all drawn by instanced drawing late in every frame (one draw per kind and
// material). Nothing is saved: the contents live in memory only.
//
// Sections:
//   1. Events, contents and limits
//   2. Look-ups and limits
//   3. Creating, adding, taking out, transferring
//   4. Drawing
//
// Taking out hands the copies to the caller (they are not deleted). Requests beyond the limits
// are cut; an empty result means no change and no event. No operation animates, plays haptics
// or calls its callback: those arguments are accepted for the family's shape and ignored.
//
// A deriving game supplies CreateMeshData, what one kind is drawn with. Main thread only.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "framework/data/BaseVisualizedScriptableType.h"
#include "framework/persistence/Entity.h"
#include "framework/persistence/EntityModule.h"
#include "framework/drawing/VisualiserData.h"

namespace Tavik::Core {

template <class TItem, class TDatabase>
class BaseScriptableTypeInstancedInventoryEntityModule : public EntityModule {
    static_assert(std::is_base_of_v<BaseVisualizedScriptableType, TItem>, "instanced items carry their placement");

public:
    using Callback = std::function<void()>;
    using ItemList = std::vector<TItem*>;

    // ---- 1. Events, contents and limits -------------------------------------------------

    engine::Event<> onContentsChanged;
    engine::Event<TItem*> onItemAdded;
    engine::Event<TItem*> onItemRemoved;

    engine::Ref<TDatabase> _database;
    std::int32_t _totalItemLimit = 0;

    std::string saveKey() override { return "baseInventory"; }
    engine::JsonNode SerializeJSON() override { return engine::JsonNode::object(); }
    void DeserializeJSON(const engine::JsonNode&) override {}

    // One mesh record per database item, then the owner reads its record again so that every
    // module registered so far gets its part.
    void Initialize(Entity* entity) override {
        if (TDatabase* db = database()) {
            for (const auto& entry : db->list) {
                TItem* item = entry.Get();
                if (!item) continue;
                // A second item with the same id would need a second record for one id: the
                // first one is kept and the fault reported.
                if (meshData.count(item->type)) {
                    engine::Debug::LogError("The item id '" + item->type + "' is used twice in the instanced inventory's database");
                    continue;
                }
                meshData.emplace(item->type, CreateMeshData(*item));
            }
        }
        _owner = entity;
        if (entity) entity->Load();
    }

    int totalItems() const {
        int total = 0;
        for (const auto& [id, items] : contents) total += static_cast<int>(items.size());
        return total;
    }
    int totalItemLimit() const { return _totalItemLimit; }
    bool isFull() const { return _totalItemLimit > 0 && totalItems() >= _totalItemLimit; }
    TDatabase* database() {
        if (!_database) _database = engine::FindObjectOfType<TDatabase>();
        return _database.Get();
    }

    // ---- 2. Look-ups and limits ---------------------------------------------------------

    int GetAmount(const std::string& id) const {
        auto it = contents.find(id);
        return it == contents.end() ? 0 : static_cast<int>(it->second.size());
    }
    bool CanAfford(const std::string& id, int amount) const { return GetAmount(id) >= amount; }
    int GetLimit(const std::string& id) const {
        auto it = limits.find(id);
        return it == limits.end() ? 0 : it->second;
    }

    virtual int GetMaximumAdd(const std::string& id, int amount, bool allowOverflow) {
        if (!allowOverflow && _totalItemLimit > 0 && totalItems() + amount > _totalItemLimit)
            amount = std::max(_totalItemLimit - totalItems(), 0);
        if (amount == 0) return 0;
        const int have = GetAmount(id);
        const int lim = GetLimit(id);
        if (!allowOverflow && lim > 0 && have + amount > lim) return std::max(lim - have, 0);
        return amount;
    }

    // Without allowOverflow copies above the new limit are taken out and dropped.
    void SetLimit(const std::string& id, int max, bool allowOverflow = false) {
        limits[id] = max;
        if (!allowOverflow && max < GetAmount(id)) {
            ItemList dropped = _Destroy(id, GetAmount(id) - max);
            for (TItem* item : dropped) ReleaseCopy(item);
        }
    }
    void SetTotalLimit(int max) { _totalItemLimit = max; }

    // ---- 3. Creating, adding, taking out, transferring ----------------------------------

    ItemList CreateAmount(const std::string& id, int amount, bool allowOverflow = false) {
        return _Create(id, amount, allowOverflow);
    }
    // As above, each new copy placed at the world position of `creationPosition`.
    ItemList CreateAmount(const std::string& id, int amount, engine::Transform* creationPosition, bool /*playHaptics*/,
                          Callback /*callback*/ = nullptr, bool allowOverflow = false) {
        ItemList made = _Create(id, amount, allowOverflow);
        if (creationPosition) {
            const engine::Matrix4x4 placement = engine::Matrix4x4::Translate(creationPosition->position());
            for (TItem* item : made) item->positionData.worldMatrix = placement;
        }
        return made;
    }

    // Takes in the copies as far as they fit (the inventory owns those taken; the rest stay
    // the caller's). Returns those taken.
    ItemList Add(std::vector<std::unique_ptr<TItem>>& items, engine::Transform* /*animateFromPosition*/ = nullptr,
                 bool /*playHaptics*/ = false, Callback /*callback*/ = nullptr, bool /*allowOverflow*/ = false) {
        return _Add(items, false);
    }

    // Take out up to `amount` copies (the newest first) and hand them to the caller.
    std::vector<std::unique_ptr<TItem>> DestroyAmount(const std::string& id, int amount,
                                                      engine::Transform* /*animateToPosition*/ = nullptr,
                                                      bool /*playHaptics*/ = false, Callback /*callback*/ = nullptr) {
        return Release(_Destroy(id, amount));
    }
    std::vector<std::unique_ptr<TItem>> DestroyAll(const std::string& id, int /*amount*/ = 0,
                                                   engine::Transform* /*animateToPosition*/ = nullptr,
                                                   bool /*playHaptics*/ = false, Callback /*callback*/ = nullptr) {
        return Release(_Destroy(id, GetAmount(id)));
    }

    // Moves up to `amount` copies; the source loses exactly what the target gains.
    ItemList Transfer(BaseScriptableTypeInstancedInventoryEntityModule& target, const std::string& id, int amount,
                      bool /*playHaptics*/ = false, Callback /*callback*/ = nullptr, bool allowOverflow = false) {
        const int n = std::min(amount, GetAmount(id));
        const int room = target.GetMaximumAdd(id, n, allowOverflow);
        std::vector<std::unique_ptr<TItem>> taken = Release(_Destroy(id, std::min(n, room)));
        return target._Add(taken, allowOverflow);
    }
    ItemList Transfer(BaseScriptableTypeInstancedInventoryEntityModule& target, const std::string& id,
                      bool playHaptics = false, Callback callback = nullptr, bool allowOverflow = false) {
        return Transfer(target, id, GetAmount(id), playHaptics, std::move(callback), allowOverflow);
    }

    // Drops all contents (limits stay), then onContentsChanged and a save.
    void Clear() {
        contents.clear();
        owned_.clear();
        onContentsChanged.Invoke();
        SaveOwner();
    }

    void DebugContents() {
        engine::Debug::Log("Inventory:");
        for (const auto& [id, items] : contents) engine::Debug::Log(id + ": " + std::to_string(items.size()));
    }

    // ---- 4. Drawing ---------------------------------------------------------------------

    void OnLateFrame() override {
        for (const auto& [id, items] : contents) {
            auto mesh = meshData.find(id);
            if (mesh == meshData.end() || items.empty()) continue;
            positionScratch.clear();
            for (TItem* item : items) positionScratch.push_back(item->positionData);
            VisualiserData::Render(mesh->second, positionScratch);
        }
    }

protected:
    virtual VisualiserData::MeshData CreateMeshData(TItem& item) = 0;

    ItemList _Create(const std::string& id, int amount, bool allowOverflow) {
        ItemList result;
        const int n = GetMaximumAdd(id, amount, allowOverflow);
        if (n <= 0) return result;
        TDatabase* db = database();
        if (!db) return result;
        ItemList& kind = contents[id];
        for (int i = 0; i < n; ++i) {
            std::unique_ptr<TItem> copy = db->_CreateInstance(id);
            if (!copy) break;  // an id the database does not hold makes nothing
            TItem* item = copy.get();
            owned_.push_back(std::move(copy));
            kind.push_back(item);
            result.push_back(item);
            onItemAdded.Invoke(item);
        }
        if (result.empty()) return result;
        onContentsChanged.Invoke();
        SaveOwner();
        return result;
    }

    // Takes in one copy; null when it does not fit (it then stays the caller's).
    TItem* _Add(std::unique_ptr<TItem>& item, bool allowOverflow) {
        if (!item || GetMaximumAdd(item->type, 1, allowOverflow) == 0) return nullptr;
        TItem* raw = item.get();
        owned_.push_back(std::move(item));
        contents[raw->type].push_back(raw);
        onItemAdded.Invoke(raw);
        onContentsChanged.Invoke();
        SaveOwner();
        return raw;
    }
    ItemList _Add(std::vector<std::unique_ptr<TItem>>& items, bool allowOverflow) {
        ItemList taken;
        for (std::unique_ptr<TItem>& item : items)
            if (TItem* raw = _Add(item, allowOverflow)) taken.push_back(raw);
        std::erase_if(items, [](const std::unique_ptr<TItem>& item) { return item == nullptr; });
        return taken;
    }

    // Takes the newest `amount` copies out of the kind's list (they stay owned until Release).
    ItemList _Destroy(const std::string& id, int amount) {
        ItemList result;
        auto it = contents.find(id);
        if (it == contents.end()) return result;
        const int n = std::clamp(amount, 0, static_cast<int>(it->second.size()));
        if (n == 0) return result;
        for (int i = 0; i < n; ++i) {
            TItem* item = it->second.back();
            it->second.pop_back();
            result.push_back(item);
            onItemRemoved.Invoke(item);
        }
        onContentsChanged.Invoke();
        SaveOwner();
        return result;
    }

    std::map<std::string, ItemList> contents;
    std::map<std::string, int> limits;
    std::map<std::string, VisualiserData::MeshData> meshData;

private:
    // Hands ownership of taken-out copies to the caller.
    std::vector<std::unique_ptr<TItem>> Release(const ItemList& items) {
        std::vector<std::unique_ptr<TItem>> released;
        for (TItem* item : items) {
            auto it = std::find_if(owned_.begin(), owned_.end(),
                                   [item](const std::unique_ptr<TItem>& held) { return held.get() == item; });
            if (it == owned_.end()) continue;
            released.push_back(std::move(*it));
            owned_.erase(it);
        }
        return released;
    }
    void ReleaseCopy(TItem* item) { Release(ItemList{item}); }

    // Every copy held, whatever its kind; contents lists point into it.
    std::vector<std::unique_ptr<TItem>> owned_;
    std::vector<VisualiserData::PositionData> positionScratch;
};

}  // namespace Tavik::Core
