#pragma once
// CharacterCosmetics: the cosmetic items a character wears, one slot per item type prepared in
// the character's scene object, saved in its record under "cosmetics" as
//     [{"cosmetic": "hat", "isActive": true}, ...]
// one object per slot, in slot order. A type that matches no slot changes nothing; a saved
// entry for a slot that no longer exists is dropped at the next save.
//
// A slot is worn (isActive, saved) and shown or hidden on screen; the two differ only after a
// change made without saving. The saved state is applied twice at creation: the scene's
// values when the module is registered, then the loaded ones.
//
// This part covers the slots, their objects and their saving; texture and material swaps and
// the transfer of a cosmetic to another character are not part of it.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "world/characters/CharacterEntityModule.h"
#include "world/characters/CosmeticItem.h"

namespace engine {
class SceneObject;
}

class CharacterCosmetics : public CharacterEntityModule {
public:
    struct Cosmetic {
        // Which item this slot is; its type identifies the slot.
        CosmeticItemReference cosmetic;
        // Shown while worn, hidden otherwise.
        std::vector<engine::Ref<engine::SceneObject>> objects;
        bool isActive = false;

        void Fields(engine::FieldVisitor& v);
        // With save, `isActive` = on; the objects are shown when on and hidden when off.
        void Show(bool on = true, bool save = true);
        // Re-applies the saved state.
        void Init() { Show(isActive, true); }
    };

    std::vector<Cosmetic> cosmetics;

    void Fields(engine::FieldVisitor& v) override;

    std::string saveKey() override { return "cosmetics"; }
    // Every slot's Init, in order, then the owner is set.
    void Initialize(Tavik::Core::Entity* entity) override;
    engine::JsonNode SerializeJSON() override;
    // Each element with both "cosmetic" and "isActive" sets the worn state of its slot; then
    // every slot re-applies its state. An empty array changes nothing.
    void DeserializeJSON(const engine::JsonNode& data) override;

    // The first slot of this item type, or null.
    virtual Cosmetic* GetCosmetic(const std::string& type);
    // Shows (or hides) the slot of that type; with save, the owner's record is saved at once.
    virtual void Show(const std::string& type, bool save = true);
    virtual void Show(const CosmeticItemReference& reference, bool save = true) {
        Show(reference.type, save);
    }
    virtual void Hide(const std::string& type, bool save = true);
    virtual void Hide(const CosmeticItemReference& reference, bool save = true) {
        Hide(reference.type, save);
    }
    void ShowAndSave(const std::string& type) { Show(type, true); }
    void ShowAndDoNotSave(const std::string& type) { Show(type, false); }
    void HideAndSave(const std::string& type) { Hide(type, true); }
    void HideAndDoNotSave(const std::string& type) { Hide(type, false); }
    // Every slot off; with save, one save of the record.
    virtual void HideAll(bool save = true);
};
