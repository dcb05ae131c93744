#pragma once
// HoleSkin: a look of the hole, shown as a child object of the hole, with an optional buff
// (SIZE, TIMER or SPEED) and the saved selection. The skin shop and its unlock rules build on
// it; the hole, the size meter and the round timer read the selection and its buff.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/render/Sprite.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"

class HoleSkin : public Tavik::Core::BaseComponentType {
public:
    enum class ShopCategory : std::int32_t { NOOB = 0, PRO = 1, HACKER = 2 };
    enum class BuffType : std::int32_t { SIZE = 0, TIMER = 1, SPEED = 2 };

    std::shared_ptr<engine::Sprite> icon;
    bool isUnlockedByDefault = false;
    ShopCategory shopCategory = ShopCategory::NOOB;
    std::int32_t numPlaysRequired = 0;
    bool hasBuff = false;
    BuffType buffType = BuffType::SIZE;
    float sizePercent = 0.0f;
    float timerBuff = 0.0f;
    float speedBuff = 0.0f;

    // The saved selection: store "skin", key "selected", "default" when none was saved.
    static std::string selectedSkinType();
    static void SetSelectedSkinType(const std::string& type);
    // The skin of the saved selection, or null.
    static HoleSkin* selectedSkin();
    static void SetSelectedSkin(HoleSkin* skin);
    // Forgets the kept selection, so the next read goes to the store (a store was swapped).
    static void ReloadSelection();

    void Fields(engine::FieldVisitor& v) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::ShopCategory);
std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::BuffType);

class HoleSkinDatabase : public Tavik::Core::BaseComponentTypeDatabase<HoleSkinDatabase, HoleSkin> {};

class HoleSkinReference : public Tavik::Core::BaseComponentTypeReference<HoleSkin> {
public:
    using BaseComponentTypeReference::BaseComponentTypeReference;
    HoleSkin* data() override { return ResolveThrough<HoleSkinDatabase>(); }
};
