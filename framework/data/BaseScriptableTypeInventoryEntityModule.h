#pragma once
// BaseScriptableTypeInventoryEntityModule<TType, TReference, TQuantity>: the entity module
// that holds one quantity per item kind of one family (a character's currencies, the
// resources in its backpack).
//
// Sections:
//   1. Events, books and limits
//   2. Look-ups and limits
//   3. Adding, consuming, transferring, clearing
//   4. Saving
//   5. Building blocks (entries, virtual adds, the two books)
//
// Two books: `contents` holds the real amounts, which game logic reads and which are saved at
// once through the owner; `displayedContents` holds what the displays show, which trails the
// real book while a flying-items animation carries units and is brought level when it ends.
// An animation counts its items at most up to the transfer animation's display cap, so the
// displayed amount moves one unit per flying item and then jumps to the real amount.
//
// Requests beyond the limits are cut, not refused; each operation returns what it applied.
// Main thread only.

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/log/Debug.h"
#include "engine/scene/Transform.h"
#include "engine/text/NumberText.h"
#include "framework/animation/TransferAnimation.h"
#include "framework/persistence/Entity.h"
#include "framework/persistence/EntityModule.h"

namespace Tavik::Core {

template <class TType, class TReference, class TQuantity>
class BaseScriptableTypeInventoryEntityModule : public EntityModule {
public:
    using Callback = std::function<void()>;
    using Timing = TransferAnimation::PerItemCallbackTiming;

    // ---- 1. Events, books and limits ----------------------------------------------------

    engine::Event<> onDisplayedContentsChanged;
    engine::Event<const TQuantity&> onDisplayedItemAdded;
    engine::Event<const TQuantity&> onDisplayedItemRemoved;
    engine::Event<> onContentsChanged;
    engine::Event<const TQuantity&> onItemAdded;    // after every real add, with what it applied
    engine::Event<const TQuantity&> onItemRemoved;  // after every real consume
    engine::Event<> onTotalItemsLimitChanged;

    // The books own their entries; pointers handed out stay valid until the entry is cleared.
    const std::vector<std::unique_ptr<TQuantity>>& contents() const { return contents_; }
    const std::vector<std::unique_ptr<TQuantity>>& displayedContents() const { return displayedContents_; }

    // Limit on the sum of all real amounts; 0 or below means none.
    double totalItemsMax = 0;

    double totalItems() const { return Sum(contents_); }
    double totalDisplayedItems() const { return Sum(displayedContents_); }
    double totalItemLimit() const { return totalItemsMax; }
    bool isFull() const { return totalItemsMax > 0 && totalItems() >= totalItemsMax; }
    bool isEmpty() const { return totalItems() == 0; }

    std::string saveKey() override { return "resourceInventory"; }
    void Initialize(Entity* entity) override { _owner = entity; }

    // ---- 2. Look-ups and limits ---------------------------------------------------------

    virtual double GetAmount(TReference kind) {
        TQuantity* entry = FindByItem(contents_, kind);
        return entry ? entry->amount() : 0;
    }
    virtual double GetDisplayedAmount(TReference kind) {
        TQuantity* entry = FindByItem(displayedContents_, kind);
        return entry ? std::max(entry->amount(), 0.0) : 0;
    }
    virtual bool CanAfford(TReference kind, double amount) { return amount <= GetAmount(kind); }

    // The kind's own maximum (amounts above it are cut unless allowOverflow); no event, no save.
    virtual void SetLimit(TReference kind, double max, bool allowOverflow = false) {
        GetOrAddContent(kind).SetMaxAmount(max, allowOverflow);
    }
    virtual double GetLimit(TReference kind, double /*max*/ = 0, bool /*allowOverflow*/ = false) {
        return GetOrAddContent(kind).GetMaxAmount();
    }
    // Amounts already above a new limit stay.
    virtual void SetTotalLimit(double max) {
        totalItemsMax = max;
        onContentsChanged.Invoke();
        onDisplayedContentsChanged.Invoke();
        onTotalItemsLimitChanged.Invoke();
    }

    // ---- 3. Adding, consuming, transferring, clearing -----------------------------------

    // Real add; the displayed amount grows by the same at once.
    virtual double AddAmount(TReference kind, double amount, bool allowOverflow = false) {
        const double applied = _Add(kind, amount, allowOverflow);
        _AddDisplayed(kind, applied);
        return applied;
    }

    // Real add; the displayed amount follows items flying from `animateFromPosition` to the
    // owner. Nothing applied: nothing flies and `callback` is not called.
    virtual double AddAmount(TReference kind, double amount, engine::Transform* animateFromPosition,
                             bool playHaptics, Callback callback = nullptr,
                             std::optional<int> animationAmount = std::nullopt, bool allowOverflow = false) {
        const double applied = _Add(kind, amount, allowOverflow);
        if (applied <= 0) return applied;
        StartFlight(kind, animationAmount ? *animationAmount : applied, animateFromPosition, OwnerPoint(), playHaptics,
                    std::move(callback), Timing::ON_FINISH, /*adding=*/true, /*render=*/true);
        return applied;
    }

    // Real removal; the displayed amount shrinks at once.
    virtual double ConsumeAmount(TReference kind, double amount) {
        const double applied = _Consume(kind, amount);
        _RemoveDisplayed(kind, applied);
        return applied;
    }

    // Real removal; the displayed amount counts down as items leave the owner for
    // `animateToPosition`.
    virtual double ConsumeAmount(TReference kind, double amount, engine::Transform* animateToPosition,
                                 bool playHaptics, Callback callback = nullptr,
                                 std::optional<int> animationAmount = std::nullopt, bool render = true) {
        const double applied = _Consume(kind, amount);
        if (applied <= 0) return applied;
        StartFlight(kind, animationAmount ? *animationAmount : applied, OwnerPoint(), animateToPosition, playHaptics,
                    std::move(callback), Timing::ON_BEGIN, /*adding=*/false, render);
        return applied;
    }

    // The animated consume of each listed kind and amount; `callback` runs once per kind that
    // had something removed.
    virtual void ConsumeAmount(const std::vector<TQuantity>& quantities, engine::Transform* animateToPosition,
                               bool playHaptics, Callback callback = nullptr) {
        for (const TQuantity& quantity : quantities)
            ConsumeAmount(quantity.reference(), quantity.amount(), animateToPosition, playHaptics, callback,
                          std::nullopt, true);
    }

    // Moves up to `amount` whole units to another inventory of the family: the target's limits
    // decide how much moves, and this inventory loses exactly what the target gained. The
    // visible flight goes from this owner to the target's; this book counts down unseen.
    virtual double Transfer(BaseScriptableTypeInventoryEntityModule& target, TReference kind, double amount,
                            bool playHaptics, Callback callback = nullptr,
                            std::optional<int> animationAmount = std::nullopt, bool allowOverflow = false) {
        // Whole units only: the target rounds a fraction up while this book would round it
        // down, which would make a unit out of nothing.
        amount = std::floor(std::min(amount, GetAmount(kind)));
        if (amount <= 0) return 0;
        const double moved = target.AddAmount(kind, amount, OwnerPoint(), playHaptics, std::move(callback),
                                              animationAmount, allowOverflow);
        ConsumeAmount(kind, moved, target.OwnerPoint(), false, nullptr, std::nullopt, false);
        return moved;
    }
    virtual double Transfer(BaseScriptableTypeInventoryEntityModule& target, TReference kind, bool playHaptics,
                            Callback callback = nullptr, std::optional<int> animationAmount = std::nullopt,
                            bool allowOverflow = false) {
        return Transfer(target, kind, GetAmount(kind), playHaptics, std::move(callback), animationAmount,
                        allowOverflow);
    }

    // Remove the matching entries from both books, then onContentsChanged and a save.
    virtual void Clear(const std::vector<TReference>& kinds) {
        auto listed = [&kinds](const TQuantity& entry) {
            return std::any_of(kinds.begin(), kinds.end(),
                               [&entry](const TReference& kind) { return kind.Equals(entry.reference()); });
        };
        RemoveWhere(listed);
    }
    virtual void Clear(TReference kind) {
        RemoveWhere([&kind](const TQuantity& entry) { return kind.Equals(entry.reference()); });
    }
    virtual void Clear() {
        RemoveWhere([](const TQuantity&) { return true; });
    }

    virtual void DebugContents() {
        engine::Debug::Log("Inventory:");
        for (const auto& entry : contents_)
            engine::Debug::Log(EntryId(*entry) + ": " + engine::ToString(entry->amount(), engine::Culture::Invariant()));
    }

    // Flies `quantity.amount` items of the kind from one point to the other (at most the
    // animation's display cap); `perItemCallback` runs once per item at its launch or landing,
    // `callback` once after the last landing. With `render` false nothing is seen or felt but
    // the timing and the callbacks are the same.
    virtual void MakeTransferAnimation(const TQuantity& quantity, engine::Transform* fromPosition,
                                       engine::Transform* toPosition, bool playHaptics, Callback callback,
                                       Callback perItemCallback, Timing perItemCallbackTiming, bool render) = 0;

    // ---- 4. Saving ----------------------------------------------------------------------

    // One member per real entry, zero amounts included, in the order of first use.
    engine::JsonNode SerializeJSON() override {
        engine::JsonNode data = engine::JsonNode::object();
        for (const auto& entry : contents_) data[EntryId(*entry)] = entry->amount();
        return data;
    }

    // Both books are refilled from the saved members, as stored: no rounding, no limits, no
    // events and no save. Members that are not numbers (a damaged save) are skipped.
    void DeserializeJSON(const engine::JsonNode& data) override {
        if (!data.is_object()) return;
        contents_.clear();
        displayedContents_.clear();
        for (const auto& [id, value] : data.items()) {
            if (!value.is_number()) continue;
            contents_.push_back(std::make_unique<TQuantity>(CreateQuantity(id, value.template get<double>())));
        }
        for (const auto& [id, value] : data.items()) {
            if (!value.is_number()) continue;
            displayedContents_.push_back(std::make_unique<TQuantity>(CreateQuantity(id, value.template get<double>())));
        }
    }

protected:
    // ---- 5. Building blocks -------------------------------------------------------------

    virtual TReference CreateReference(const std::string& id) { return TReference(id); }
    virtual TQuantity CreateQuantity(const TReference& reference, double amount) { return TQuantity(reference, amount); }
    virtual TQuantity CreateQuantity(const std::string& id, double amount) {
        return CreateQuantity(CreateReference(id), amount);
    }

    // The entry whose reference id is the kind's, appended at 0 when there is none.
    virtual TQuantity& GetOrAddContent(const TReference& kind) { return GetOrAdd(contents_, kind); }
    virtual TQuantity& GetOrAddDisplayedContent(const TReference& kind) { return GetOrAdd(displayedContents_, kind); }

    // How much an add would apply under the total and the kind's limit. A non-zero amount
    // makes the kind's entry (at 0) when it has none.
    virtual double VirtualAdd(TReference kind, double amount, bool allowOverflow) {
        const double total = totalItems();
        if (!allowOverflow && totalItemsMax > 0 && total + amount > totalItemsMax)
            amount = std::max(totalItemsMax - total, 0.0);
        if (amount == 0) return 0;
        TQuantity& entry = GetOrAddContent(kind);
        if (allowOverflow) return amount;
        const double m = entry.maxAmount();
        if (m > 0 && entry.amount() + amount > m) return std::max(m - entry.amount(), 0.0);
        return amount;
    }
    virtual double VirtualSubtract(TReference kind, double amount) {
        const double have = GetAmount(kind);
        return have - amount < 0 ? have : amount;
    }

    virtual void _AddDisplayed(TReference kind, double amount) {
        GetOrAddDisplayedContent(kind).Add(amount, false, false);
        onDisplayedContentsChanged.Invoke();
        onDisplayedItemAdded.Invoke(CreateQuantity(kind, amount));
    }
    virtual void _RemoveDisplayed(TReference kind, double amount) {
        GetOrAddDisplayedContent(kind).Subtract(amount, false, false);
        onDisplayedContentsChanged.Invoke();
        onDisplayedItemRemoved.Invoke(CreateQuantity(kind, amount));
    }
    virtual void _SetDisplayed(TReference kind, double amount) {
        GetOrAddDisplayedContent(kind).Set(amount, true, false);
        onDisplayedContentsChanged.Invoke();
    }

    virtual double _Add(TReference kind, double amount, bool allowOverflow) {
        const double v = VirtualAdd(kind, amount, allowOverflow);
        TQuantity& entry = GetOrAddContent(kind);
        const double applied = std::min(entry.Add(v, allowOverflow, false), v);
        onItemAdded.Invoke(CreateQuantity(kind, applied));
        onContentsChanged.Invoke();
        SaveOwner();
        return applied;
    }
    virtual double _Consume(TReference kind, double amount) {
        const double v = VirtualSubtract(kind, amount);
        TQuantity& entry = GetOrAddContent(kind);
        const double applied = std::min(entry.Subtract(v, false, false), v);
        onItemRemoved.Invoke(CreateQuantity(kind, applied));
        onContentsChanged.Invoke();
        SaveOwner();
        return applied;
    }

    // Where flights to and from this inventory start and end: the owner's transfer point.
    engine::Transform* OwnerPoint() {
        Entity* entity = owner();
        return entity ? entity->transferAnimationTransform() : nullptr;
    }

    // The id an entry is known by: its item's, or its reference's own while the id names no
    // item, so entries of removed items are still found, saved and loaded.
    static std::string EntryId(TQuantity& entry) {
        if (TType* item = entry.data()) return item->type;
        return entry.reference().type;
    }

private:
    static double Sum(const std::vector<std::unique_ptr<TQuantity>>& book) {
        double sum = 0;
        for (const auto& entry : book) sum += entry->amount();
        return sum;
    }

    TQuantity& GetOrAdd(std::vector<std::unique_ptr<TQuantity>>& book, const TReference& kind) {
        for (const auto& entry : book)
            if (entry->reference().type == kind.type) return *entry;
        book.push_back(std::make_unique<TQuantity>(CreateQuantity(kind.type, 0)));
        return *book.back();
    }

    TQuantity* FindByItem(const std::vector<std::unique_ptr<TQuantity>>& book, TReference& kind) {
        for (const auto& entry : book)
            if (EntryId(*entry) == kind.type) return entry.get();
        return nullptr;
    }

    template <class Match>
    void RemoveWhere(Match match) {
        auto drop = [&match](std::vector<std::unique_ptr<TQuantity>>& book) {
            std::erase_if(book, [&match](const std::unique_ptr<TQuantity>& entry) { return match(*entry); });
        };
        drop(contents_);
        drop(displayedContents_);
        onContentsChanged.Invoke();
        SaveOwner();
    }

    // One flight of `count` items whose per-item step moves the displayed book by one unit and
    // whose end brings it level with the real amount. The module is held weakly: a flight
    // that outlives its inventory only finishes its caller's callback.
    void StartFlight(const TReference& kind, double count, engine::Transform* from, engine::Transform* to,
                     bool playHaptics, Callback callback, Timing timing, bool adding, bool render) {
        engine::Ref<BaseScriptableTypeInventoryEntityModule> self(this);
        auto finished = [self, kind, callback = std::move(callback)]() {
            if (auto* inventory = self.Get()) inventory->_SetDisplayed(kind, inventory->GetAmount(kind));
            if (callback) callback();
        };
        // A count (or display cap) of 0 would fly nothing and so never finish: the books are
        // levelled and the caller called back at once instead of both waiting for ever.
        if (std::min(count, static_cast<double>(TransferAnimation::MAX_DISPLAY_ITEMS)) <= 0) {
            finished();
            return;
        }
        auto perItem = [self, kind, adding]() {
            auto* inventory = self.Get();
            if (!inventory) return;
            if (adding)
                inventory->_AddDisplayed(kind, 1);
            else
                inventory->_RemoveDisplayed(kind, 1);
        };
        MakeTransferAnimation(CreateQuantity(kind, count), from, to, playHaptics, std::move(finished), std::move(perItem),
                              timing, render);
    }

    std::vector<std::unique_ptr<TQuantity>> contents_;
    std::vector<std::unique_ptr<TQuantity>> displayedContents_;
};

}  // namespace Tavik::Core
