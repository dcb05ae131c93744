#pragma once
// Shared set-up of the skill tests: the character fixture with a stat database ("damage",
// "cooldown.reduce") and a skill database whose skills the tests author, and a local player
// whose combined stats can be given any "cooldown.reduce".

#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "framework/data/StatDatabase.h"
#include "tests/world/characters/CharacterFixture.h"
#include "world/characters/BasePlayerCharacter.h"
#include "world/items/EntitySkillCollection.h"
#include "world/items/Skill.h"
#include "world/items/SkillDatabase.h"

namespace worldtest {

class SkillFixture : public CharacterFixture {
protected:
    SkillFixture() {
        Tavik::Core::BasePlayerCharacter::_DoWhenLocalPlayerExists().clear();
        stats_ = engine::SceneObject::Create("StatDatabase")->AddComponent<Tavik::Components::StatDatabase>();
        skills_ = engine::SceneObject::Create("SkillDatabase")->AddComponent<Tavik::Components::SkillDatabase>();
        damage = AddStat("damage");
        AddStat("cooldown.reduce");
    }
    ~SkillFixture() override {
        engine::Time::SetTimeScale(1.0f);
        Tavik::Core::BasePlayerCharacter::_DoWhenLocalPlayerExists().clear();
    }

    Stat* AddStat(const std::string& id) {
        auto stat = std::make_unique<Stat>();
        stat->type = id;
        stats_->list.emplace_back(stat.get());
        ownedStats_.push_back(std::move(stat));
        return ownedStats_.back().get();
    }

    // An authored skill in the database; `damageWhileActive` 0 gives it no stats.
    template <class T = Skill>
    T* AddSkill(const std::string& id, float duration, float cooldown, double damageWhileActive = 0) {
        auto skill = std::make_unique<T>();
        skill->type = id;
        skill->name = id;
        skill->baseDuration = duration;
        skill->baseCooldownTime = cooldown;
        if (damageWhileActive != 0) skill->fixedStats.push_back({damage, damageWhileActive});
        T* authored = skill.get();
        skills_->list.emplace_back(authored);
        ownedSkills_.push_back(std::move(skill));
        return authored;
    }

    // A runtime copy, as characters hold them.
    std::unique_ptr<Skill> Copy(const std::string& id) { return Tavik::Components::SkillDatabase::CreateInstance(id); }

    // The local player, with "cooldown.reduce" in its combined stats.
    Tavik::Core::BasePlayerCharacter* MakePlayer(double cooldownReduce = 0) {
        auto* player = Make<Tavik::Core::BasePlayerCharacter>("hole");
        playerStats.SetStat("cooldown.reduce", cooldownReduce);
        player->combinedStats->Combine(playerStats, true);
        return player;
    }

    // Game time must have begun: a cast at time 0 is a cast while the first scene is built.
    void BeginGameTime() { Frames(1); }

    Stat* damage = nullptr;
    StatCollection playerStats;

private:
    Tavik::Components::StatDatabase* stats_ = nullptr;
    Tavik::Components::SkillDatabase* skills_ = nullptr;
    std::vector<std::unique_ptr<Stat>> ownedStats_;
    std::vector<std::unique_ptr<Skill>> ownedSkills_;
};

}  // namespace worldtest
