#pragma once
// Shared set-up of the quest and mission tests: the pickup fixture (a local player with money,
// the pickup manager), quest rewards made with the game's table, quests made the way a scene
// makes them (fields set before their creation), and the saved records read back as JSON.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/serialization/Json.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/world/interaction/PickupFixture.h"
#include "world/quests/Quest.h"
#include "world/quests/QuestReward.h"

namespace worldtest {

// The game's table: money 1, 10, 100; gems 1, 5, 10; resources 1, 10, 100.
struct GameTableReward : BaseReward {
    double GetCurrencyRewardAmount(const CurrencyReference& kind, Size size) override {
        static const double money[] = {1, 10, 100};
        static const double gems[] = {1, 5, 10};
        const int i = static_cast<int>(size);
        if (i < 0 || i > 2) return -1;
        if (kind.type == "money") return money[i];
        return kind.type == "gems" ? gems[i] : 0;
    }
    double GetResourceRewardAmount(const ResourceReference&, Size size) override {
        static const double table[] = {1, 10, 100};
        const int i = static_cast<int>(size);
        return i < 0 || i > 2 ? -1 : table[i];
    }
};

class QuestFixture : public PickupFixture {
protected:
    QuestFixture() {
        Tavik::Components::QuestReward::makeReward = [] { return std::make_shared<GameTableReward>(); };
    }
    ~QuestFixture() override {
        // The tests' handlers capture their locals, which are gone by now.
        Tavik::Components::Quest::onActiveQuestListChanged.Clear();
        DestroyAllObjects();
        Tavik::Components::Quest::activeQuests.clear();
        Tavik::Components::QuestReward::makeReward = nullptr;
    }

    // A quest of class T on its own object; `setup` runs before its creation (and before the
    // reward's, when `withReward`).
    template <class T, class Setup>
    T* MakeQuest(const std::string& id, double target, Setup&& setup, bool withReward = false) {
        engine::SceneObject* object = engine::SceneObject::Create(id);
        object->SetActive(false);
        T* quest = object->AddComponent<T>();
        quest->id = id;
        quest->progressTargetValue = target;
        if (withReward) object->AddComponent<Tavik::Components::QuestReward>();
        setup(*quest);
        object->SetActive(true);
        return quest;
    }
    template <class T>
    T* MakeQuest(const std::string& id, double target) {
        return MakeQuest<T>(id, target, [](T&) {});
    }

    static std::string RecordText(const std::string& key) {
        return engine::PreferenceStore::Current().GetString("quest." + key);
    }
    static engine::JsonNode Record(const std::string& key) {
        return engine::JsonNode::parse(RecordText(key), nullptr, false);
    }
    static void Store(const std::string& key, const std::string& text) {
        engine::PreferenceStore::Current().SetString("quest." + key, text);
    }
};

}  // namespace worldtest
