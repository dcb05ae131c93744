/*
 * Implements the item types: the base item with its owner, world model and id/value record, and
 * the equipable item that adds level, rarity and stats. An equipable item's `stats` is a derived
 * sum of its fixed, dynamic and baked stats. SetLevel, OnCrafted and DeserializeJSON therefore
 * finish with UpdateStats, and code that changes one of those sources directly has to call it too.
 * Saving and loading run through the base class first, then add the equipable part.
 */
#include "world/items/Item.h"

// Sections:
//   1. Item
//   2. EquipableItem

#include <array>

#include "engine/math/Random.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/characters/GameCharacter.h"
#include "world/items/ItemJson.h"

ENGINE_REGISTER(Tavik::ItemSystem::Item, Tavik::Core::BaseScriptableType);
ENGINE_REGISTER(GameItem, Tavik::ItemSystem::Item);
ENGINE_REGISTER(Tavik::ItemSystem::EquipableItem, GameItem);
ENGINE_REGISTER(GameEquipableItem, Tavik::ItemSystem::EquipableItem);

namespace Tavik::ItemSystem {

// ---- 1. Item ----------------------------------------------------------------------------

void Item::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("name", name);
    v("value", value);
    v("icon", icon);
    v("templateWorldModel", templateWorldModel);
    v("owner", owner);
}

engine::SceneObject* Item::worldModelInstance() const {
    // Every call creates another instance of the template, so a caller that wants to reuse the
    // model must keep the returned pointer.
    const engine::SceneObject* model = templateWorldModel.Get();
    return model ? engine::Instantiate(model) : nullptr;
}

const std::type_info& Item::itemType() const {
    return typeid(Item);
}

void Item::SetOwner(GameCharacter* character) {
    owner = character;
}

void Item::OnCrafted(const Crafting::Context*) {}

Tavik::Core::BasePlayerCharacter* Item::ownerPlayer() const {
    // Null both without an owner and when the owner is a character of another kind.
    return dynamic_cast<Tavik::Core::BasePlayerCharacter*>(owner.Get());
}

engine::JsonNode Item::SerializeJSON() {
    return engine::JsonNode{{"id", type}, {"value", value}};
}

void Item::DeserializeJSON(const engine::JsonNode& json) {
    // A field that is missing or cannot be read leaves the present value alone. The id is stored
    // in `type`, the same field SerializeJSON writes it from.
    if (std::optional<std::string> id = itemjson::Text(json, "id")) type = *id;
    if (std::optional<double> saved = itemjson::Number(json, "value")) value = *saved;
}

// ---- 2. EquipableItem -------------------------------------------------------------------

std::span<const engine::EnumEntry> EnumNamesOf(EquipableItem::Rarity) {
    // Static, because the returned span only points at the table. The numbers are also the saved
    // form of the rarity, so changing one changes the meaning of existing records.
    static constexpr engine::EnumEntry names[] = {{"Standard", 0}, {"Rare", 1}, {"Unique", 2}, {"Epic", 3}};
    return names;
}

void EquipableItem::Fields(engine::FieldVisitor& v) {
    GameItem::Fields(v);
    v("fixedStats", fixedStats);
    v("dynamicStats", dynamicStats);
    v("craftStats", craftStats);
    v("bakedStats", bakedStats);
    v("level", level);
    v("rarity", rarity);
}

std::int32_t EquipableItem::GetMaxUpgradeLevel(Rarity rarity) {
    switch (rarity) {
        case Rarity::Standard: return 50;
        case Rarity::Rare: return 70;
        case Rarity::Unique: return 90;
        case Rarity::Epic: return 100;
    }
    // Reached only by a number outside the enumeration, which a cast can produce.
    return 0;
}

std::string EquipableItem::RarityName(Rarity rarity) {
    for (const engine::EnumEntry& entry : EnumNamesOf(rarity))
        if (entry.value == static_cast<std::int64_t>(rarity)) return entry.name;
    return {};
}

UnsafeStatCollection EquipableItem::GetDynamicStats() const {
    UnsafeStatCollection dynamic;
    // References that do not resolve are skipped; the others enter with the value 0.0.
    for (const engine::Ref<Stat>& stat : dynamicStats)
        if (Stat* known = stat.Get()) dynamic.AddStat(known, 0.0, true, false);
    return dynamic;
}

void EquipableItem::UpdateStats() {
    // The parts are combined quietly and the event is raised once, after the last one, so
    // listeners read only a complete sum.
    stats.Clear(false);
    stats.Combine(fixedStats, false);
    stats.Combine(GetDynamicStats(), false);
    stats.Combine(bakedStats, false);
    stats.RaiseCollectionChanged();
}

void EquipableItem::SetLevel(std::int32_t newLevel) {
    level = newLevel;
    UpdateStats();
}

std::string EquipableItem::displayName() const {
    if (rarity == Rarity::Standard) return name;
    const std::string rarityName = RarityName(rarity);
    // A Rare item named "Sword" gives "Rare Sword"; a rarity without a table entry falls back to
    // the plain name, without a leading space.
    return rarityName.empty() ? name : rarityName + " " + name;
}

void EquipableItem::OnCrafted(const Crafting::Context* context) {
    // Only a crafting with a context draws a rarity and rolls `craftStats` into `bakedStats`;
    // without one the item becomes Standard and nothing is rolled.
    if (context) {
        rarity = static_cast<Rarity>(engine::Random::Range(0, 4));
        for (const Stat::MinMaxRarityValue& entry : craftStats) bakedStats.RollStat(entry, *context, true, true);
    } else {
        rarity = Rarity::Standard;
    }
    UpdateStats();
}

engine::JsonNode EquipableItem::SerializeJSON() {
    engine::JsonNode json = GameItem::SerializeJSON();
    json["level"] = level;
    json["rarity"] = static_cast<std::int32_t>(rarity);
    // Only the baked stats are written. The fixed and dynamic ones come from the item's own fields
    // and are summed again on loading.
    json["stats"] = bakedStats.SerializeJSON();
    return json;
}

void EquipableItem::DeserializeJSON(const engine::JsonNode& json) {
    GameItem::DeserializeJSON(json);
    if (std::optional<std::int32_t> saved = itemjson::Int32(json, "level")) level = *saved;
    // An absent rarity keeps the current one, while a present but unusable one resets it to
    // Standard. Comparing as a double before the cast means 2.0 gives Unique, but 2.5, 7 or a text
    // gives Standard.
    if (itemjson::Member(json, "rarity")) {
        const std::optional<double> saved = itemjson::Number(json, "rarity");
        const bool known = saved && (*saved == 0 || *saved == 1 || *saved == 2 || *saved == 3);
        rarity = known ? static_cast<Rarity>(static_cast<std::int32_t>(*saved)) : Rarity::Standard;
    }
    if (const engine::JsonNode* saved = itemjson::Member(json, "stats"); saved && saved->is_array())
        bakedStats.DeserializeJSON(*saved);
    // Has to come last, since the sum reads the baked stats loaded just above.
    UpdateStats();
}

}  // namespace Tavik::ItemSystem
