#pragma once
// Shared set-up of the item tests: the character fixture, a stat database, an item database
// with an apple (a plain item), a ring (equipable, with fixed and craft stats) and a sword (a
// weapon with melee effects), a one-second "Punch" clip whose hit comes at half a second, and
// an effects manager whose melee, blood and tracer effects leave copies that tests count.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/LineRenderer.h"
#include "framework/data/StatDatabase.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/GameCharacter.h"
#include "world/items/CharacterEquipment.h"
#include "world/items/EntityItemInventory.h"
#include "world/items/ItemDatabase.h"
#include "world/items/Weapon.h"
#include "world/progression/BaseFXManager.h"

namespace worldtest {

class ItemFixture : public CharacterFixture {
protected:
    using Weapon = Tavik::ItemSystem::Weapon;
    using Rarity = Tavik::ItemSystem::EquipableItem::Rarity;

    ItemFixture() {
        auto* statDatabase =
            engine::SceneObject::Create("StatDatabase")->AddComponent<Tavik::Components::StatDatabase>();
        for (const char* id : {"damage", "health", "ice.damage", "fire.damage", "explosive.damage",
                               "damage.explosive", "damage.boost"}) {
            auto stat = std::make_unique<::Stat>();
            stat->type = id;
            stat->prefix = "+";
            stat->suffix = std::string(" ") + id;
            statDatabase->list.emplace_back(stat.get());
            stats.push_back(std::move(stat));
        }

        apple = Own(std::make_unique<GameItem>(), "apple", "Apple");
        apple->value = 2;
        ring = Own(std::make_unique<GameEquipableItem>(), "ring", "Ring");
        ring->fixedStats.push_back({StatOf("health"), 20});
        ring->craftStats.push_back({StatOf("damage"), 1, 5, 1});
        sword = Own(std::make_unique<Weapon>(), "sword", "Sword");
        sword->fixedStats.push_back({StatOf("damage"), 10});
        melee = std::make_unique<WeaponAttackFXMelee>();
        sword->fx = melee.get();
        auto* itemDatabase =
            engine::SceneObject::Create("ItemDatabase")->AddComponent<Tavik::ItemSystem::ItemDatabase>();
        for (const auto& item : items) itemDatabase->list.emplace_back(item.get());

        controller->AddClip("PunchClip", 1.0f).AddEvent(0.5f, "OnAnimationHit");
        controller->AddState("Punch", "PunchClip");
        preset->animations.push_back({"Punch", "Punch", 1.0f, {}, -1.0f});
    }

    ::Stat* StatOf(const std::string& id) { return Tavik::Components::StatDatabase::Get(id); }

    template <class T>
    T* Own(std::unique_ptr<T> item, const char* id, const char* name) {
        item->type = id;
        item->name = name;
        T* kept = item.get();
        items.push_back(std::move(item));
        return kept;
    }

    // An effects manager whose melee, blood and tracer effects make "Melee", "Blood" and
    // "Tracer" copies at the played positions.
    void MakeEffects() {
        engine::SceneObject* object = engine::SceneObject::Create("FX");
        object->SetActive(false);
        auto* manager = object->AddComponent<Tavik::Core::BaseFXManager>();
        auto templateNamed = [](const char* name) {
            engine::SceneObject* made = engine::SceneObject::Create(name);
            made->SetActive(false);
            return made;
        };
        manager->meleeHitParticle.template_ = templateNamed("Melee");
        manager->bloodHitParticle.template_ = templateNamed("Blood");
        engine::SceneObject* tracer = templateNamed("Tracer");
        tracer->AddComponent<engine::LineRenderer>();
        manager->weaponTracer.template_ = tracer;
        object->SetActive(true);
    }

    // The played copies of one effect: active roots whose name starts with `name`.
    static std::vector<engine::SceneObject*> Played(const std::string& name) {
        std::vector<engine::SceneObject*> found;
        for (engine::SceneObject* object : engine::FindObjectsOfType<engine::SceneObject>())
            if (!object->parent() && object->name.rfind(name, 0) == 0) found.push_back(object);
        return found;
    }

    // A character of `type` with a rig; `setup` runs before its creation.
    template <class Setup>
    GameCharacter* MakeCharacter(const std::string& type, Setup&& setup, bool rig = true) {
        engine::SceneObject* object = rig ? MakeRig(type) : engine::SceneObject::Create(type);
        return Make<GameCharacter>(type, std::forward<Setup>(setup), object);
    }
    GameCharacter* MakeCharacter(const std::string& type, bool rig = true) {
        return MakeCharacter(type, [](GameCharacter&) {}, rig);
    }

    std::unique_ptr<GameEquipableItem> Equipable(const char* id) {
        std::unique_ptr<GameItem> made = Tavik::ItemSystem::ItemDatabase::CreateInstance(id);
        return std::unique_ptr<GameEquipableItem>(dynamic_cast<GameEquipableItem*>(made.release()));
    }

    std::vector<std::unique_ptr<::Stat>> stats;
    std::vector<std::unique_ptr<GameItem>> items;
    std::unique_ptr<WeaponAttackFXMelee> melee;
    GameItem* apple = nullptr;
    GameEquipableItem* ring = nullptr;
    Weapon* sword = nullptr;
};

}  // namespace worldtest
