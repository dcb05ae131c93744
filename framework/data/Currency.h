#pragma once
// Currencies: the spendable kinds of the game (money, gems, energy).
//
// Sections:
//   1. Currency (the data asset, its formatting and the local player's entries)
//   2. CurrencyReference
//   3. CurrencyQuantity
//
// Amounts are written through CurrencyUtil in the current culture. The local player's
// entries come from its currency inventory; before a player exists they read as null.

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Vector3.h"
#include "framework/data/BaseScriptableType.h"
#include "framework/data/BaseScriptableTypeQuantity.h"
#include "framework/data/BaseScriptableTypeReference.h"

namespace engine {
class SceneObject;
class Sprite;
}  // namespace engine

class CurrencyQuantity;
class EntityCurrencyInventory;

namespace Tavik::Core {
class Entity;
}

// ---- 1. Currency ------------------------------------------------------------------------

class Currency : public Tavik::Core::BaseScriptableType {
public:
    std::string symbol = "$";
    std::int32_t decimalPlaces = 2;
    std::string singularName = "Dollar";
    std::string pluralName = "Dollars";
    engine::Color textColor{1, 1, 1, 1};
    std::shared_ptr<engine::Sprite> icon;
    // The model of one unit, drawn in model stacks and flying-item animations.
    engine::Ref<engine::SceneObject> worldModel;
    engine::Vector3 worldModelPosition;
    engine::Vector3 worldModelRotation;  // Euler degrees
    float worldModelScale = 1.0f;

    void Fields(engine::FieldVisitor& v) override;

    std::string Format(double value) const;
    // A preview of the format for authoring: "$123.46k Dollars" with the defaults.
    std::string example() const;

    // The local player's entries; null before the player exists or when its inventory has no
    // currency with that id.
    static CurrencyQuantity* playerMoney();
    static CurrencyQuantity* playerGems();
    static CurrencyQuantity* playerEnergy();
};

// ---- 2. CurrencyReference ---------------------------------------------------------------

class CurrencyReference : public Tavik::Core::BaseScriptableTypeReference<Currency> {
public:
    using BaseScriptableTypeReference::BaseScriptableTypeReference;

    Currency* data() override;

    // The local player's entry of this currency; null before the player exists.
    CurrencyQuantity* onLocalPlayer() const;
    // The entry of this currency in a character's or inventory's book; null for none.
    CurrencyQuantity* OnPlayer(Tavik::Core::Entity* character) const;
    CurrencyQuantity* OnEntity(EntityCurrencyInventory* inventory) const;

    // Format of the referenced currency; the plain number when the id names no currency.
    std::string Format(double value);
    // The plural name above 1, else the singular one (0 and negative amounts included).
    std::string FormatName(double value);
};

// ---- 3. CurrencyQuantity ----------------------------------------------------------------

class CurrencyQuantity : public Tavik::Core::BaseScriptableTypeQuantity<CurrencyReference, Currency> {
public:
    using BaseScriptableTypeQuantity::BaseScriptableTypeQuantity;
};
