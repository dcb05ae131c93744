/*
 * Registers two mission types and a mission button when a test is constructed, and leaves the
 * manager and the screen to be made on request. A test builds missions with Make, passes them to
 * MakeManager, and can then read what MakeScreen's list shows through Rows and Row. Both makers
 * assemble their object while it is inactive and activate it last, so the components start with
 * their data and parts in place. The mission data is owned here and only pointed to by the
 * database.
 */
#pragma once
// Shared set-up of the mission tests, over a fixture that derives from the quest fixture: the
// mission types "coins" (titled Coins) and "apples" (Apples), the mission button with its
// mark, and the manager and screen (its list with a template row holding every part) made as
// a scene makes them.

#include <memory>
#include <string>
#include <vector>

#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "tests/world/quests/QuestFixture.h"
#include "world/quests/MissionManager.h"
#include "world/quests/UIMissionScreen.h"

namespace worldtest {

// The base is a parameter so that tests needing a richer set-up can put these helpers on top of
// their own quest fixture.
template <class Base = QuestFixture>
class MissionFixture : public Base {
protected:
    using Mission = MissionManager::Mission;
    using Size = BaseReward::Size;

    MissionFixture() {
        auto* database = engine::SceneObject::Create("MissionDatabase")
                             ->AddComponent<Tavik::Components::MissionDatabase>();
        for (const char* id : {"coins", "apples"}) {
            auto data = std::make_unique<MissionData>();
            data->type = id;
            data->title = std::string(id) == "coins" ? "Coins" : "Apples";
            data->progressPrefix = "#";
            data->progressSuffix = std::string(" ") + id;
            // The plain pointer is taken before the move below. Moving the unique_ptr leaves the
            // data where it is, so the database entry stays valid for as long as types holds it.
            database->list.emplace_back(data.get());
            types.push_back(std::move(data));
        }
        engine::SceneObject* buttonObject = engine::SceneObject::Create("MissionButton");
        button = buttonObject->AddComponent<UIMissionButton>();
        mark = engine::SceneObject::Create("Mark", buttonObject->transform());
        button->exclamationMark = mark;
    }

    // Sets just the type, goal and reward size; the other members keep their defaults, as for a
    // mission not yet begun.
    static Mission Make(const char* type, double goal, Size size = Size::SMALL) {
        Mission m;
        m.type = MissionDataReference(type);
        m.goal = goal;
        m.rewardSize = size;
        return m;
    }

    MissionManager* MakeManager(std::vector<Mission> missions) {
        engine::SceneObject* object = engine::SceneObject::Create("Missions");
        object->SetActive(false);
        auto* made = object->AddComponent<MissionManager>();
        // The missions must be in place before activation, so that the manager finds them as it
        // starts.
        made->missions = std::move(missions);
        object->SetActive(true);
        return made;
    }

    // The screen with its list and a template row holding every part.
    UIMissionScreen* MakeScreen() {
        engine::SceneObject* object = engine::SceneObject::Create("MissionScreen");
        object->SetActive(false);
        auto* made = object->AddComponent<UIMissionScreen>();
        made->panel = engine::SceneObject::Create("Panel", object->transform());
        auto* list = made->panel->AddComponent<UIMissionList>();
        engine::SceneObject* rowObject = engine::SceneObject::Create("Row", made->panel->transform());
        // This row is the template the list receives as listItem, not one of the rows that Rows
        // reads.
        auto* row = rowObject->AddComponent<UIMission>();
        auto text = [&](const char* name) {
            return engine::SceneObject::Create(name, rowObject->transform())->AddComponent<engine::UIText>();
        };
        row->title = text("Title");
        row->progress = text("Progress");
        row->targetProgress = text("Target");
        row->rewardAmountComplete = text("RewardComplete");
        row->rewardAmountInProgress = text("RewardInProgress");
        row->completeBase = engine::SceneObject::Create("CompleteBase", rowObject->transform());
        row->inProgressBase = engine::SceneObject::Create("InProgressBase", rowObject->transform());
        row->completeButton =
            engine::SceneObject::Create("Complete", rowObject->transform())->AddComponent<engine::UIButton>();
        list->listItem = row;
        made->list = list;
        object->SetActive(true);
        return made;
    }

    // Gives one string per row in list order, the title and the target text joined by a space, so
    // a test can compare content and order at once.
    std::vector<std::string> Rows(UIMissionScreen* screen) {
        std::vector<std::string> shown;
        for (const auto& r : screen->list.Get()->list())
            shown.push_back(r.Get()->title.Get()->text + " " + r.Get()->targetProgress.Get()->text);
        return shown;
    }
    // An index past the last row throws from at() instead of reading outside the list.
    UIMission* Row(UIMissionScreen* screen, std::size_t i) { return screen->list.Get()->list().at(i).Get(); }

    std::vector<std::unique_ptr<MissionData>> types;
    UIMissionButton* button = nullptr;
    engine::SceneObject* mark = nullptr;
};

}  // namespace worldtest
