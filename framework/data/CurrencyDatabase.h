#pragma once
// CurrencyDatabase: the singleton list of the game's currencies.

#include "framework/data/BaseScriptableTypeDatabase.h"
#include "framework/data/Currency.h"

namespace Tavik::Components {

class CurrencyDatabase : public Tavik::Core::BaseScriptableTypeDatabase<CurrencyDatabase, Currency> {};

}  // namespace Tavik::Components
