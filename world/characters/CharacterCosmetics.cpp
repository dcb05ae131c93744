#include "world/characters/CharacterCosmetics.h"

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"

ENGINE_REGISTER(CharacterCosmetics, CharacterEntityModule);

void CharacterCosmetics::Cosmetic::Fields(engine::FieldVisitor& v) {
    v("cosmetic", cosmetic);
    v("objects", objects);
    v("isActive", isActive);
}

void CharacterCosmetics::Cosmetic::Show(bool on, bool save) {
    if (save) isActive = on;
    for (const engine::Ref<engine::SceneObject>& object : objects)
        if (engine::SceneObject* shown = object.Get()) shown->SetActive(on);
}

void CharacterCosmetics::Fields(engine::FieldVisitor& v) {
    CharacterEntityModule::Fields(v);
    v("cosmetics", cosmetics);
}

void CharacterCosmetics::Initialize(Tavik::Core::Entity* entity) {
    for (Cosmetic& slot : cosmetics) slot.Init();
    CharacterEntityModule::Initialize(entity);
}

engine::JsonNode CharacterCosmetics::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    for (const Cosmetic& slot : cosmetics)
        list.push_back(engine::JsonNode{{"cosmetic", slot.cosmetic.type}, {"isActive", slot.isActive}});
    return list;
}

void CharacterCosmetics::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_array() || data.empty()) return;
    for (const engine::JsonNode& element : data) {
        if (!element.is_object()) continue;
        auto type = element.find("cosmetic");
        auto active = element.find("isActive");
        if (type == element.end() || active == element.end() || !type->is_string() || !active->is_boolean())
            continue;
        if (Cosmetic* slot = GetCosmetic(type->get<std::string>())) slot->isActive = active->get<bool>();
    }
    for (Cosmetic& slot : cosmetics) slot.Init();
}

CharacterCosmetics::Cosmetic* CharacterCosmetics::GetCosmetic(const std::string& type) {
    for (Cosmetic& slot : cosmetics)
        if (slot.cosmetic.type == type) return &slot;
    return nullptr;
}

void CharacterCosmetics::Show(const std::string& type, bool save) {
    Cosmetic* slot = GetCosmetic(type);
    if (!slot) return;
    slot->Show(true, save);
    if (save) SaveOwner();
}

void CharacterCosmetics::Hide(const std::string& type, bool save) {
    Cosmetic* slot = GetCosmetic(type);
    if (!slot) return;
    slot->Show(false, save);
    if (save) SaveOwner();
}

void CharacterCosmetics::HideAll(bool save) {
    for (Cosmetic& slot : cosmetics) slot.Show(false, save);
    if (save) SaveOwner();
}
