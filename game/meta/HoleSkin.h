#pragma once
// HoleSkin: a look of the hole, shown as a child object of the hole, with an optional buff
// (SIZE, TIMER or SPEED), a play-count unlock and the saved selection. A skin is a levelled
// purchasable: level 0 is not owned, 1 or more is owned. Its level and its play count live in
// the save store ("skin"/"level.<id>", "skin"/"numPlays.<id>"), not in the scene.
//
// A skin moves: locked (fewer finished rounds than numPlaysRequired) -> purchaseable (count
// reached) -> purchased (level >= 1) -> possibly selected. Skins unlocked by default are
// selectable from the start and never purchaseable.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Sprite.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"
#include "framework/data/PurchasableItem.h"

class HoleSkin : public PurchasableItemComponent {
public:
    enum class ShopCategory : std::int32_t { NOOB = 0, PRO = 1, HACKER = 2 };
    enum class BuffType : std::int32_t { SIZE = 0, TIMER = 1, SPEED = 2 };

    static constexpr const char* kStore = "skin";

    std::shared_ptr<engine::Sprite> icon;
    bool isUnlockedByDefault = false;
    ShopCategory shopCategory = ShopCategory::NOOB;
    std::int32_t numPlaysRequired = 0;
    bool hasBuff = false;
    BuffType buffType = BuffType::SIZE;
    float sizePercent = 0.0f;
    float timerBuff = 0.0f;
    float speedBuff = 0.0f;

    // The saved level ("skin"/"level.<id>", 0 when missing or unreadable).
    int level() const override;
    void level(int value) override;

    // Finished rounds counted for this skin ("skin"/"numPlays.<id>").
    int numPlays() const;
    void SetNumPlays(int value);
    bool isSelected() const { return selectedSkinType() == type; }
    // Not unlocked by default, not owned, and the play count reached.
    bool isPurchaseable() const;
    // "+10% SIZE", "+2.5s TIMER", "+0.05 SPEED"; empty for an unknown buff.
    std::string BuffToString() const;

    // The saved selection: store "skin", key "selected", "default" when none was saved.
    static std::string selectedSkinType();
    static void SetSelectedSkinType(const std::string& type);
    // The skin of the saved selection, or null (a selection naming no skin resolves to none).
    static HoleSkin* selectedSkin();
    static void SetSelectedSkin(HoleSkin* skin);
    // Forgets the kept selection, so the next read goes to the store (a store was swapped).
    static void ReloadSelection();
    // The first skin in database order that is neither owned, unlocked by default nor yet
    // purchaseable; null when every skin is owned or buyable.
    static HoleSkin* nextUnlock();
    // A finished round: while some skin is still locked, every skin's play count rises by one.
    // Returns the skin this round unlocked (the former nextUnlock whose count is now reached),
    // or null.
    static HoleSkin* CountFinishedRound();

    void Fields(engine::FieldVisitor& v) override;

private:
    std::string Key(const char* prefix) const { return std::string(prefix) + type; }
};

std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::ShopCategory);
std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::BuffType);

class HoleSkinDatabase : public Tavik::Core::BaseComponentTypeDatabase<HoleSkinDatabase, HoleSkin> {};

class HoleSkinReference : public Tavik::Core::BaseComponentTypeReference<HoleSkin> {
public:
    using BaseComponentTypeReference::BaseComponentTypeReference;
    HoleSkin* data() override { return ResolveThrough<HoleSkinDatabase>(); }
};
