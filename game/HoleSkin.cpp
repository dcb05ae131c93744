/*
 * Keeps the selected skin type in the database behind one copy in memory and resolves it to a skin
 * through HoleSkinDatabase. The first read fills the copy and a write updates both, so they agree
 * as long as the selection changes through these functions.
 */
#include "game/HoleSkin.h"

#include "framework/persistence/Database.h"

ENGINE_REGISTER(HoleSkin, Tavik::Core::BaseComponentType);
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

}  // namespace

std::string HoleSkin::selectedSkinType() {
    Selection& s = TheSelection();
    if (!s.known) {
        auto read = Database::TryRead<std::string>("skin", "selected", "default");
        // A failed read and an empty stored string both fall back to "default", so a read from the
        // store does not leave the copy empty.
        s.type = read && !read.value().empty() ? read.value() : std::string("default");
        s.known = true;
    }
    return s.type;
}

void HoleSkin::SetSelectedSkinType(const std::string& type) {
    Database::Write<std::string>("skin", "selected", type);
    TheSelection() = {type, true};
}

void HoleSkin::ReloadSelection() { TheSelection().known = false; }

HoleSkin* HoleSkin::selectedSkin() {
    // Called to fill the copy; the reference below then reads the kept string directly.
    selectedSkinType();
    const std::string& type = TheSelection().type;
    // The copy can still be empty after SetSelectedSkinType(""), which gives no skin here. After
    // ReloadSelection the same stored value would read as "default".
    if (type.empty() || type == "NONE") return nullptr;
    return HoleSkinDatabase::Get(type);
}

void HoleSkin::SetSelectedSkin(HoleSkin* skin) {
    // Null is ignored and the previous selection stays; "NONE" has to be set by type.
    if (skin) SetSelectedSkinType(skin->type);
}

void HoleSkin::Fields(engine::FieldVisitor& v) {
    BaseComponentType::Fields(v);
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
