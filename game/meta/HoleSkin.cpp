/*
 * Keeps the saved state of the hole skins and decides when a skin can be bought. Levels and play
 * counts go to the store on each access, while the selected type is cached after its first read.
 * CountFinishedRound moves the unlocking forward: it finds the next locked skin, adds a play to
 * the skins in the database and reports whether that skin has just become available.
 */
#include "game/meta/HoleSkin.h"

#include "engine/log/Debug.h"
#include "engine/text/NumberText.h"
#include "framework/persistence/Database.h"

ENGINE_REGISTER(HoleSkin, PurchasableItemComponent);
ENGINE_REGISTER(HoleSkinDatabase, engine::Component);

using Tavik::Core::Database;

std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::ShopCategory) {
    // Static, so the returned span stays valid after the call.
    static constexpr engine::EnumEntry names[] = {{"NOOB", 0}, {"PRO", 1}, {"HACKER", 2}};
    return names;
}

std::span<const engine::EnumEntry> EnumNamesOf(HoleSkin::BuffType) {
    static constexpr engine::EnumEntry names[] = {{"SIZE", 0}, {"TIMER", 1}, {"SPEED", 2}};
    return names;
}

namespace {

// The selection is read on every frame (the hole's speed and size depend on its buff), so it
// is read from the store once and kept; writing it goes through the store and the copy.
struct Selection {
    std::string type;
    bool known = false;
};
Selection& TheSelection() {
    static Selection selection;
    return selection;
}

// A damaged saved number reads as the default rather than taking the shop down.
int ReadInt(const std::string& key) {
    auto read = Database::TryRead<int>(HoleSkin::kStore, key, "0");
    if (!read) {
        engine::Debug::LogWarning("skin value " + key + " is unreadable: " + read.error());
        return 0;
    }
    return read.value();
}

}  // namespace

int HoleSkin::level() const { return ReadInt(Key("level.")); }

void HoleSkin::level(int value) { Database::Write<int>(kStore, Key("level."), value); }

int HoleSkin::numPlays() const { return ReadInt(Key("numPlays.")); }

void HoleSkin::SetNumPlays(int value) { Database::Write<int>(kStore, Key("numPlays."), value); }

// A skin required to have 3 plays is refused at 2 and offered from 3 on. Once bought it is no
// longer purchaseable, and one unlocked by default never is.
bool HoleSkin::isPurchaseable() const {
    return !isUnlockedByDefault && !isPurchased() && numPlays() >= numPlaysRequired;
}

// Does not look at hasBuff, so a skin without a buff still gets a text; the caller has to check. A
// sizePercent of 12.5 reads +12.5% SIZE.
std::string HoleSkin::BuffToString() const {
    auto shortest = [](float value) { return engine::ToString(engine::NumberValue::Of(value), "R"); };
    switch (buffType) {
        case BuffType::SIZE: return "+" + shortest(sizePercent) + "% SIZE";
        case BuffType::TIMER: return "+" + shortest(timerBuff) + "s TIMER";
        case BuffType::SPEED: return "+" + shortest(speedBuff) + " SPEED";
    }
    return {};
}

std::string HoleSkin::selectedSkinType() {
    Selection& s = TheSelection();
    if (!s.known) {
        auto read = Database::TryRead<std::string>(kStore, "selected", "default");
        // A missing, unreadable or empty value becomes default. The result is kept even after a
        // failed read, so the store is not asked again until ReloadSelection.
        s.type = read && !read.value().empty() ? read.value() : std::string("default");
        s.known = true;
    }
    return s.type;
}

void HoleSkin::SetSelectedSkinType(const std::string& type) {
    Database::Write<std::string>(kStore, "selected", type);
    TheSelection() = {type, true};
}

// Clears only the flag; the old text stays until the next selectedSkinType() call.
void HoleSkin::ReloadSelection() { TheSelection().known = false; }

HoleSkin* HoleSkin::selectedSkin() {
    // Called to fill the cache; the reference below then reads it without copying the string.
    selectedSkinType();
    const std::string& type = TheSelection().type;
    if (type.empty() || type == "NONE") return nullptr;
    return HoleSkinDatabase::Get(type);
}

// Null is ignored and leaves the selection alone. To select no skin, pass NONE to
// SetSelectedSkinType.
void HoleSkin::SetSelectedSkin(HoleSkin* skin) {
    if (skin) SetSelectedSkinType(skin->type);
}

// The order of the database list decides which skin is next, not the lowest numPlaysRequired.
HoleSkin* HoleSkin::nextUnlock() {
    HoleSkinDatabase* database = HoleSkinDatabase::instance();
    if (!database) return nullptr;
    for (const engine::Ref<HoleSkin>& ref : database->list) {
        HoleSkin* skin = ref.Get();
        if (skin && !skin->isPurchased() && !skin->isUnlockedByDefault && !skin->isPurchaseable()) return skin;
    }
    return nullptr;
}

HoleSkin* HoleSkin::CountFinishedRound() {
    // Taken before the counts go up: a skin that becomes purchaseable in this round would no
    // longer be found afterwards. With 3 plays required and 2 counted, it is found here, rises to
    // 3 and is returned.
    HoleSkin* next = nextUnlock();
    HoleSkinDatabase* database = HoleSkinDatabase::instance();
    // Once no skin is left to unlock, plays are no longer counted.
    if (!next || !database) return nullptr;
    for (const engine::Ref<HoleSkin>& ref : database->list)
        if (HoleSkin* skin = ref.Get()) skin->SetNumPlays(skin->numPlays() + 1);
    return next->isPurchaseable() ? next : nullptr;
}

// Level, play count and selection are not visited here because they live in the store.
void HoleSkin::Fields(engine::FieldVisitor& v) {
    PurchasableItemComponent::Fields(v);
    v("icon", icon);
    v("isUnlockedByDefault", isUnlockedByDefault);
    v("shopCategory", shopCategory);
    v("numPlaysRequired", numPlaysRequired);
    v("hasBuff", hasBuff);
    v("buffType", buffType);
    v("sizePercent", sizePercent);
    v("timerBuff", timerBuff);
    v("speedBuff", speedBuff);
}
