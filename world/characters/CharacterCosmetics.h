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
// Showing a slot also applies its swaps: each texture swap sets the main texture of its
// renderer's own material, then each material swap sets its renderer's material. Hiding does
// not undo them.
//
// A cosmetic can fly to another character as pickups (TransferToCharacter): the source stops
// wearing it at once, and the target wears it, and saves, when the last pickup arrives. The
// slots are checked before anything moves.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/serialization/Json.h"
#include "world/characters/CharacterEntityModule.h"
#include "world/characters/CosmeticItem.h"

class GameCharacter;

namespace engine {
class Material;
class MeshRenderer;
class SceneObject;
class Texture2D;
}  // namespace engine

class CharacterCosmetics : public CharacterEntityModule {
public:
    struct TextureChange {
        engine::Ref<engine::MeshRenderer> renderer;
        std::shared_ptr<engine::Texture2D> texture;
        void Fields(engine::FieldVisitor& v);
    };
    struct MaterialChange {
        engine::Ref<engine::MeshRenderer> renderer;
        std::shared_ptr<engine::Material> material;
        void Fields(engine::FieldVisitor& v);
    };

    struct Cosmetic {
        // Which item this slot is; its type identifies the slot.
        CosmeticItemReference cosmetic;
        // Shown while worn, hidden otherwise.
        std::vector<engine::Ref<engine::SceneObject>> objects;
        std::vector<MaterialChange> materialSwaps;
        std::vector<TextureChange> textureSwaps;
        bool isActive = false;

        void Fields(engine::FieldVisitor& v);
        // With save, `isActive` = on; the objects are shown when on and hidden when off; when
        // on, the texture swaps and then the material swaps are applied.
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
    // The cosmetic of that type leaves this character and flies to `targetCharacter` as
    // pickups, which wears it (and saves) when the last one arrives; then
    // `onAnimationCompleted`. Without a matching slot here or on the target, or with a target
    // slot of fewer objects, it warns and changes nothing.
    virtual void TransferToCharacter(const std::string& type, GameCharacter* targetCharacter,
                                     std::function<void()> onAnimationCompleted = nullptr);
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
