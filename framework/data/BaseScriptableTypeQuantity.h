#pragma once
// BaseScriptableTypeQuantity<TReference, TType>: an amount of one item kind (a currency, a
// resource) with an optional maximum and change events.
//
// Every change goes through Add: the change is rounded up to a whole number (adding 2.5 adds
// 3, subtracting 2.5 subtracts 2), the result is clamped to [0, maximum] unless overflow is
// allowed, the events are raised and the amount really applied is returned. A maximum of 0
// or below means there is none. The added and removed events carry the rounded request, not
// the part that was applied; read the return value for that.
//
// Saved form: {"<item id>": amount}. Quantities are plain objects owned by whoever made them.
// Main thread only.

#include <cmath>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/Event.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Core {

template <class TReference, class TType>
class BaseScriptableTypeQuantity : public IJsonSerializable {
public:
    engine::Event<> onChanged;
    engine::Event<double> onAdded;    // the rounded change, when positive
    engine::Event<double> onRemoved;  // the rounded change, when negative (a negative number)

    explicit BaseScriptableTypeQuantity(TReference reference) : reference_(std::move(reference)) {}
    // The amount is taken as given: not rounded, not clamped, nothing raised.
    BaseScriptableTypeQuantity(TReference reference, double amount) : reference_(std::move(reference)), quantity(amount) {}
    ~BaseScriptableTypeQuantity() override = default;
    BaseScriptableTypeQuantity(const BaseScriptableTypeQuantity&) = default;
    BaseScriptableTypeQuantity& operator=(const BaseScriptableTypeQuantity&) = default;

    const TReference& reference() const { return reference_; }
    // The item itself; null when the id names no item.
    TType* data() { return reference_.data(); }

    virtual double amount() const { return quantity; }
    virtual double maxAmount() const { return maxQuantity; }

    virtual void RaiseOnAdded(double amt) {
        if (onAdded.Count() > 0) onAdded.Invoke(amt);
    }
    virtual void RaiseOnRemoved(double amt) {
        if (onRemoved.Count() > 0) onRemoved.Invoke(amt);
    }
    virtual void RaiseOnChanged() {
        if (onChanged.Count() > 0) onChanged.Invoke();
    }

    // `q` clamped to [0, maximum]; unchanged with allowOverflow.
    virtual double VirtualQuantityOverflow(bool allowOverflow, double q) const {
        if (allowOverflow) return q;
        if (maxQuantity > 0 && q > maxQuantity) q = maxQuantity;
        if (q < 0) q = 0;
        return q;
    }

    // Clamps the amount; returns what the clamp took away (negative when the floor raised it).
    virtual double ManageOverflow(bool allowOverflow) {
        const double old = quantity;
        quantity = VirtualQuantityOverflow(allowOverflow, old);
        return old - quantity;
    }

    // How much the amount would change if `addAmount` were added (unrounded); changes nothing.
    virtual double VirtualAdd(double addAmount, bool allowOverflow) const {
        return VirtualQuantityOverflow(allowOverflow, quantity + addAmount) - quantity;
    }

    // The amount really applied, as a non-negative number.
    virtual double Add(double amount, bool allowOverflow = false, bool surpressEvent = false) {
        const double a = std::ceil(amount);
        quantity += a;
        const double cut = ManageOverflow(allowOverflow);
        if (!surpressEvent) {
            if (a > 0) RaiseOnAdded(a);
            if (a < 0) RaiseOnRemoved(a);
            RaiseOnChanged();
        }
        return std::abs(a - cut);
    }

    // Adds the other quantity's amount when both are of the same item kind, else returns 0.
    virtual double Add(BaseScriptableTypeQuantity& other, bool allowOverflow = false, bool surpressEvent = false) {
        if (!SameKind(other)) return 0;
        return Add(other.amount(), allowOverflow, surpressEvent);
    }

    virtual double Subtract(double amount, bool allowOverflow = false, bool surpressEvent = false) {
        return Add(-amount, allowOverflow, surpressEvent);
    }
    virtual double Subtract(BaseScriptableTypeQuantity& other, bool allowOverflow = false, bool surpressEvent = false) {
        if (!SameKind(other)) return 0;
        return Subtract(other.amount(), allowOverflow, surpressEvent);
    }

    // Sets the amount (rounded up, clamped); raises onChanged only.
    virtual void Set(double amount, bool allowOverflow = false, bool surpressEvent = false) {
        quantity = std::ceil(amount);
        ManageOverflow(allowOverflow);
        if (!surpressEvent) RaiseOnChanged();
    }

    virtual bool CanAfford(double amount) const { return quantity >= std::ceil(amount); }

    // Sets the maximum and returns what was cut off the amount; raises nothing.
    virtual double SetMaxAmount(double amount, bool allowOverflow = false) {
        maxQuantity = amount;
        return ManageOverflow(allowOverflow);
    }
    virtual double GetMaxAmount() const { return maxQuantity; }

    engine::JsonNode SerializeJSON() override {
        engine::JsonNode node = engine::JsonNode::object();
        node[ItemId()] = quantity;
        return node;
    }

    // Takes the member named by the item id as the amount, unrounded and unclamped, with no
    // event. A missing member, or one that is not a number (a damaged save), changes nothing.
    void DeserializeJSON(const engine::JsonNode& data) override {
        if (!data.is_object()) return;
        auto member = data.find(ItemId());
        if (member != data.end() && member->is_number()) quantity = member->template get<double>();
    }

protected:
    // The id the amount is saved under: the item's, or the reference's own while it names no
    // item, so saving and loading never depend on the database being there.
    std::string ItemId() {
        if (TType* item = reference_.data()) return item->type;
        return reference_.type;
    }

    // Same item kind: the items' ids agree. Two references that resolve to nothing are not
    // the same kind, so nothing is moved between unknown items.
    bool SameKind(BaseScriptableTypeQuantity& other) {
        TType* mine = data();
        TType* theirs = other.data();
        return mine && theirs && mine->type == theirs->type;
    }

    TReference reference_;
    double quantity = 0;
    double maxQuantity = -1;
};

}  // namespace Tavik::Core
