/*
 * Keeps a slot's worn flag, its scene objects and the owner's saved record in step. Showing,
 * hiding and loading all end in Cosmetic::Show, which writes the flag only when asked to save; the
 * module's own Show, Hide and HideAll then save the owner. A transfer checks the slots of both
 * characters, shows the source, sends copies of its models off as pickups and hides the source.
 * The target is changed by a callback that one of those pickups carries, so it can happen well
 * after the transfer call has returned.
 */
#include "world/characters/CharacterCosmetics.h"

#include <memory>
#include <utility>

#include "engine/log/Debug.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "framework/persistence/Entity.h"
#include "world/characters/GameCharacter.h"
#include "world/interaction/PickupManager.h"

ENGINE_REGISTER(CharacterCosmetics, CharacterEntityModule);

void CharacterCosmetics::TextureChange::Fields(engine::FieldVisitor& v) {
    v("renderer", renderer);
    v("texture", texture);
}

void CharacterCosmetics::MaterialChange::Fields(engine::FieldVisitor& v) {
    v("renderer", renderer);
    v("material", material);
}

void CharacterCosmetics::Cosmetic::Fields(engine::FieldVisitor& v) {
    v("cosmetic", cosmetic);
    v("objects", objects);
    v("materialSwaps", materialSwaps);
    v("textureSwaps", textureSwaps);
    v("isActive", isActive);
}

void CharacterCosmetics::Cosmetic::Show(bool on, bool save) {
    // Without save the flag keeps the worn state, so a later Init undoes the change: a worn hat
    // hidden with save false is shown again.
    if (save) isActive = on;
    for (const engine::Ref<engine::SceneObject>& object : objects)
        if (engine::SceneObject* shown = object.Get()) shown->SetActive(on);
    if (!on) return;
    // Textures go onto the material the renderer has at this moment; a renderer listed in both
    // swaps then has that material replaced by the loop below.
    for (const TextureChange& swap : textureSwaps)
        if (engine::MeshRenderer* renderer = swap.renderer.Get()) renderer->material()->SetMainTexture(swap.texture);
    for (const MaterialChange& swap : materialSwaps)
        if (engine::MeshRenderer* renderer = swap.renderer.Get()) renderer->SetMaterial(swap.material);
}

void CharacterCosmetics::Fields(engine::FieldVisitor& v) {
    CharacterEntityModule::Fields(v);
    v("cosmetics", cosmetics);
}

void CharacterCosmetics::Initialize(Tavik::Core::Entity* entity) {
    // Init passes save as true, but that only writes the slot's flag back to itself. No record is
    // saved here, so the owner need not be set yet.
    for (Cosmetic& slot : cosmetics) slot.Init();
    CharacterEntityModule::Initialize(entity);
}

engine::JsonNode CharacterCosmetics::SerializeJSON() {
    engine::JsonNode list = engine::JsonNode::array();
    // Slots that are not worn are written too, so an item taken off stays off after loading even
    // when the scene has it worn.
    for (const Cosmetic& slot : cosmetics)
        list.push_back(engine::JsonNode{{"cosmetic", slot.cosmetic.type}, {"isActive", slot.isActive}});
    return list;
}

void CharacterCosmetics::DeserializeJSON(const engine::JsonNode& data) {
    // Anything but a filled array leaves the slots as they are.
    if (!data.is_array() || data.empty()) return;
    for (const engine::JsonNode& element : data) {
        // A malformed element is skipped alone; the ones after it still apply.
        if (!element.is_object()) continue;
        auto type = element.find("cosmetic");
        auto active = element.find("isActive");
        if (type == element.end() || active == element.end() || !type->is_string() || !active->is_boolean())
            continue;
        // Only the flag changes here. A slot named twice takes the last value and a slot not named
        // keeps its own; the loop below then puts the result on screen.
        if (Cosmetic* slot = GetCosmetic(type->get<std::string>())) slot->isActive = active->get<bool>();
    }
    for (Cosmetic& slot : cosmetics) slot.Init();
}

CharacterCosmetics::Cosmetic* CharacterCosmetics::GetCosmetic(const std::string& type) {
    // The result points into the vector, so it must not be kept across a change to the number of
    // slots.
    for (Cosmetic& slot : cosmetics)
        if (slot.cosmetic.type == type) return &slot;
    return nullptr;
}

void CharacterCosmetics::Show(const std::string& type, bool save) {
    Cosmetic* slot = GetCosmetic(type);
    if (!slot) return;
    slot->Show(true, save);
    // Saved after the slot has changed, so the record gets the new flag. An unknown type has
    // already returned and causes no save.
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

// ---- Transfer ---------------------------------------------------------------------------

namespace {

// A model copy that is shown, whatever the state of what it was copied from.
engine::SceneObject* ShownCopy(const engine::SceneObject* original) {
    engine::SceneObject* copy = engine::Instantiate(original);
    copy->SetActive(true);
    return copy;
}

}  // namespace

void CharacterCosmetics::TransferToCharacter(const std::string& type, GameCharacter* targetCharacter,
                                             std::function<void()> onAnimationCompleted) {
    Cosmetic* from = GetCosmetic(type);
    CharacterCosmetics* targetModule = targetCharacter ? targetCharacter->cosmetics.Get() : nullptr;
    Cosmetic* to = targetModule ? targetModule->GetCosmetic(type) : nullptr;
    // The sending loop uses the source's indexes on the target's list, so the target needs at
    // least as many objects: 3 against 2 would read past the end. Surplus target objects get no
    // pickup but are shown on arrival.
    if (!from || !to || to->objects.size() < from->objects.size()) {
        engine::Debug::LogWarning("The cosmetic \"" + type + "\" was not transferred: " +
                                  (!from           ? "this character has no slot for it"
                                   : !targetModule ? "the target has no cosmetics"
                                   : !to           ? "the target has no slot for it"
                                                   : "the target's slot has fewer objects"));
        return;
    }
    engine::Ref<CharacterCosmetics> target(targetModule);
    // The target wears it once it has arrived; a target gone meanwhile is left alone.
    auto arrive = [target, type, done = std::move(onAnimationCompleted)] {
        if (CharacterCosmetics* wearer = target.Get()) wearer->Show(type, true);
        // Runs even when the target has gone, so the caller still learns that the flight is over.
        if (done) done();
    };
    GameCharacter* self = owner();
    // Used only by a slot without objects. With no owner the pickup starts at the world origin.
    const engine::Vector3 handPosition = self ? self->positionRightHand() : engine::Vector3::zero();
    // Applies the slot's swaps before copies are made from its objects. It also saves the owner,
    // as the Hide at the end does again.
    Show(type, true);
    if (from->objects.empty()) {
        CosmeticItem* item = from->cosmetic.data();
        engine::SceneObject* model = item ? item->worldModel.Get() : nullptr;
        // A slot without objects sends a copy of its item's world model. A missing item, model or
        // pickup ends as null, and the cosmetic is then handed over without a flight.
        PickupGeneric* pickup = model ? PickupManager::SpawnGenericPickup(ShownCopy(model), handPosition, nullptr,
                                                                          item->name)
                                      : nullptr;
        if (pickup) {
            pickup->SendToCharacter(targetCharacter, targetCharacter->transformRightHand(), std::move(arrive));
        } else {
            engine::Debug::LogWarning("The cosmetic \"" + type + "\" has no pickup to fly in and was given at once");
            arrive();
        }
    } else {
        // The list is not empty in this branch, so the unsigned subtraction cannot wrap around.
        const std::size_t last = from->objects.size() - 1;
        bool flying = false;
        for (std::size_t i = 0; i <= last; ++i) {
            engine::SceneObject* object = from->objects[i].Get();
            engine::SceneObject* destination = to->objects[i].Get();
            PickupGeneric* pickup =
                object ? PickupManager::SpawnGenericPickup(ShownCopy(object), object->transform()->position(), nullptr)
                       : nullptr;
            if (!pickup) continue;
            // The pickup starts at the object's world position, so an offset left on the model
            // would draw it away from that point.
            pickup->model->transform()->SetLocalPosition(engine::Vector3::zero());
            // A target object that no longer exists is replaced by the character's own transform
            // as the destination.
            engine::Transform* towards = destination ? destination->transform() : targetCharacter->transform();
            if (i == last) {
                // The last index alone carries the callback, so the target is dressed once: with 3
                // objects, pickups 0 and 1 arrive without effect on the slot and pickup 2 shows
                // it.
                pickup->SendToCharacter(targetCharacter, towards, arrive);
                flying = true;
            } else {
                pickup->SendToCharacter(targetCharacter, towards);
            }
        }
        // The flag tells only of the last object. If that one made no pickup, nothing carries the
        // callback, so it runs here even while earlier pickups are still under way.
        if (!flying) {
            engine::Debug::LogWarning("The cosmetic \"" + type + "\" has no pickup to fly in and was given at once");
            arrive();
        }
    }
    // Does not wait for the pickups. They carry separate copies, which stay visible when the
    // source's objects are hidden.
    Hide(type, true);
}
