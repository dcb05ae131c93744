/*
 * Describes a currency's data fields, turns amounts into text, and finds the entry a given
 * character holds of a currency. Formatting through a reference first resolves its id in the
 * currency database, then uses that item's symbol, decimals and names. The balance look-ups skip
 * the database and pass the id straight to an inventory, so they can run for an id that names no
 * item. A missing player, character or inventory gives null, which callers must check.
 */
#include "framework/data/Currency.h"

#include "engine/render/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "framework/data/CurrencyDatabase.h"
#include "framework/data/CurrencyUtil.h"
#include "framework/data/EntityCurrencyInventory.h"
#include "framework/persistence/Entity.h"
#include "framework/data/LocalPlayer.h"

ENGINE_REGISTER(Currency, Tavik::Core::BaseScriptableType);
ENGINE_REGISTER(Tavik::Components::CurrencyDatabase, engine::Component);

// ---- Currency ---------------------------------------------------------------------------

void Currency::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("symbol", symbol);
    v("decimalPlaces", decimalPlaces);
    v("singularName", singularName);
    v("pluralName", pluralName);
    v("textColor", textColor);
    v("icon", icon);
    v("worldModel", worldModel);
    v("worldModelPosition", worldModelPosition);
    v("worldModelRotation", worldModelRotation);
    v("worldModelScale", worldModelScale);
}

std::string Currency::Format(double value) const { return CurrencyUtil::Format(value, decimalPlaces, symbol); }

std::string Currency::example() const { return Format(123456) + " " + pluralName; }

namespace {

// Shared by the fixed-id getters and by references; the inventory is fetched anew on each call, so
// no pointer is kept here between calls.
CurrencyQuantity* LocalPlayerEntry(std::string_view id) {
    EntityCurrencyInventory* inventory = Tavik::Core::LocalPlayer::currencies();
    return inventory ? inventory->Get(id) : nullptr;
}

}  // namespace

CurrencyQuantity* Currency::playerMoney() { return LocalPlayerEntry("money"); }
CurrencyQuantity* Currency::playerGems() { return LocalPlayerEntry("gems"); }
CurrencyQuantity* Currency::playerEnergy() { return LocalPlayerEntry("energy"); }

// ---- CurrencyReference ------------------------------------------------------------------

Currency* CurrencyReference::data() { return ResolveThrough<Tavik::Components::CurrencyDatabase>(); }

CurrencyQuantity* CurrencyReference::onLocalPlayer() const { return LocalPlayerEntry(type); }

// The first currency module in modules() order decides the result; later ones are not tried, even
// if its look-up gives null.
CurrencyQuantity* CurrencyReference::OnPlayer(Tavik::Core::Entity* character) const {
    if (!character) return nullptr;
    // The character's registered currency module.
    for (Tavik::Core::IEntityModule* module : character->modules())
        if (auto* inventory = dynamic_cast<EntityCurrencyInventory*>(module)) return OnEntity(inventory);
    return nullptr;
}

CurrencyQuantity* CurrencyReference::OnEntity(EntityCurrencyInventory* inventory) const {
    return inventory ? inventory->Get(type) : nullptr;
}

// An id that names no item still prints the bare number, without symbol or the currency's
// decimals.
std::string CurrencyReference::Format(double value) {
    if (Currency* currency = data()) return currency->Format(value);
    return engine::ToString(value);
}

// Only values above 1 take the plural: 1.5 and 2 do, while 0, 0.5 and negative amounts take the
// singular.
std::string CurrencyReference::FormatName(double value) {
    Currency* currency = data();
    if (!currency) return std::string();
    return value > 1 ? currency->pluralName : currency->singularName;
}
