#pragma once
// MissionManager: the scene's rotating missions. At creation each listed mission becomes a
// child object named "<title>-<index>" holding a manual quest (saved under that name) and an
// instant money or gem reward. At most three missions are active; the mission screen
// activates the next waiting ones in list order when it opens and after each completion.
// Nothing activates missions at start-up.
//
// A mission whose type the database does not hold gets no quest (one error naming its index)
// and takes no part; the others keep the keys of their list positions.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/types/Fields.h"
#include "framework/runtime/SafeInstancedComponent.h"
#include "world/progression/BaseReward.h"
#include "world/quests/MissionData.h"
#include "world/quests/Quest.h"

namespace engine {
class Transform;
}

class MissionManager : public Tavik::Core::SafeInstancedComponent<MissionManager> {
public:
    struct Mission {
        enum class RewardType : std::int32_t { CURRENCY_MONEY = 0, CURRENCY_GEMS = 1 };

        MissionDataReference type;
        double goal = 0;
        RewardType rewardType = RewardType::CURRENCY_MONEY;
        BaseReward::Size rewardSize = BaseReward::Size::SMALL;
        // Made at creation; not part of the record.
        engine::Ref<Tavik::Components::ManualProgressQuest> quest;

        void Fields(engine::FieldVisitor& v);

        // The mission's quest object under `parent`; false (nothing made) when its type is
        // missing.
        bool MakeQuest(engine::Transform* parent, int index);
    };

    std::vector<Mission> missions;

    void Fields(engine::FieldVisitor& v) override;

    // Makes the missions' quests. The manager does not announce itself: instance() finds it.
    void OnCreate() override;

    // The missions whose quest is active, in list order.
    std::vector<Mission*> activeMissions();
    bool hasCompletedMissions();
    // Adds to every listed mission of this type id (each takes it only while active and not
    // ready).
    void ProgressMission(const std::string& type, double amount);
    // Activates waiting missions in list order until three are active.
    void CheckHasActiveMissions();
};

std::span<const engine::EnumEntry> EnumNamesOf(MissionManager::Mission::RewardType);
