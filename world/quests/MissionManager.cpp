/*
 * Builds a quest object for each listed mission whose type resolves, then works through the
 * handles to those quests. Progress comes in by type id through ProgressMission, and
 * CheckHasActiveMissions fills the free active places. Whether a mission is waiting, active or
 * completed is read from its quest, not stored in the manager.
 */
#include "world/quests/MissionManager.h"

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "world/quests/QuestReward.h"
#include "world/quests/UIMissionScreen.h"

ENGINE_REGISTER(MissionManager, engine::Component);

using Tavik::Components::ManualProgressQuest;
using Tavik::Components::QuestReward;

std::span<const engine::EnumEntry> EnumNamesOf(MissionManager::Mission::RewardType) {
    static constexpr engine::EnumEntry names[] = {{"CURRENCY_MONEY", 0}, {"CURRENCY_GEMS", 1}};
    return names;
}

void MissionManager::Mission::Fields(engine::FieldVisitor& v) {
    v("type", type);
    v("goal", goal);
    v("rewardType", rewardType);
    v("rewardSize", rewardSize);
}

bool MissionManager::Mission::MakeQuest(engine::Transform* parent, int index) {
    MissionData* data = type.data();
    if (!data) {
        engine::Debug::LogError("The mission at index " + std::to_string(index) + " has the type \"" + type.type +
                                "\", which the mission database does not hold; it is left out");
        return false;
    }
    const std::string title = data->title;
    // Made inactive so that the quest's creation (its load) sees its id, and the reward's
    // creation finds the quest.
    engine::SceneObject* object = engine::SceneObject::Create(title + "-" + std::to_string(index), parent);
    object->SetActive(false);
    ManualProgressQuest* made = object->AddComponent<ManualProgressQuest>();
    // The save key. The index keeps missions with equal titles apart: "Dig" at positions 0 and 3
    // gives "Dig-0" and "Dig-3". Changing a title or reordering the list therefore leads to other
    // records.
    made->id = object->name;
    made->title = title;
    made->progressPrefix = data->progressPrefix;
    made->progressSuffix = data->progressSuffix;
    made->progressTargetValue = goal;
    made->onProgressComplete.Add(made, [] {
        // Looked up when the goal is reached, so the button need not exist while the quests are
        // being made.
        if (UIMissionButton* button = UIMissionButton::instance()) button->SetNotificationActive(true);
    });
    QuestReward* reward = object->AddComponent<QuestReward>();
    reward->rewardMode = QuestReward::RewardType::INSTANT;
    reward->reward->MakeCurrencyReward(
        CurrencyReference(rewardType == RewardType::CURRENCY_GEMS ? "gems" : "money"), rewardSize);
    quest = made;
    object->SetActive(true);  // the quest loads its record here
    return true;
}

void MissionManager::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("missions", missions);
}

void MissionManager::OnCreate() {
    for (std::size_t i = 0; i < missions.size(); ++i) missions[i].MakeQuest(transform(), static_cast<int>(i));
}

std::vector<MissionManager::Mission*> MissionManager::activeMissions() {
    std::vector<Mission*> found;
    for (Mission& mission : missions)
        if (ManualProgressQuest* q = mission.quest.Get(); q && q->active()) found.push_back(&mission);
    return found;
}

bool MissionManager::hasCompletedMissions() {
    // Only missions with a live quest are returned, so the handle needs no null check here.
    for (Mission* mission : activeMissions())
        if (mission->quest.Get()->readyToComplete()) return true;
    return false;
}

void MissionManager::ProgressMission(const std::string& type, double amount) {
    for (Mission& mission : missions)
        if (mission.type == type)
            if (ManualProgressQuest* q = mission.quest.Get()) q->AddProgress(amount);
}

void MissionManager::CheckHasActiveMissions() {
    std::size_t n = activeMissions().size();
    if (n > 2) return;
    for (Mission& mission : missions) {
        ManualProgressQuest* q = mission.quest.Get();
        // Completed quests must be passed over: SetActive ignores a ready quest, yet the count
        // below would still rise.
        if (!q || q->active() || q->completed()) continue;
        q->SetActive();
        // `n` is the count before this activation. Starting with one active, the first waiting
        // mission raises it to 2 and the second leaves here, which makes three.
        if (n == 2) return;
        ++n;
    }
}
