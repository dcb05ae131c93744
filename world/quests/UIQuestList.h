#pragma once
// UIQuestList and its rows UIQuest: the list of active quests, rebuilt whenever that list
// changes; each row shows its quest's title and progress, coloured once the quest is ready.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "framework/ui/BaseUIList.h"
#include "world/quests/Quest.h"

namespace engine {
class UIText;
}

namespace Tavik::UI {

class UIQuest : public BaseUIListItem<engine::Ref<Tavik::Components::Quest>> {
public:
    engine::Ref<engine::UIText> title;
    engine::Ref<engine::UIText> progress;
    engine::Color uncompleteTitleColor = engine::Color::white();
    engine::Color completeTitleColor = engine::Color::white();
    engine::Color uncompleteNumberColor = engine::Color::white();
    engine::Color completeNumberColor = engine::Color::white();

    void Fields(engine::FieldVisitor& v) override;

    void OnAdded(const engine::Ref<Tavik::Components::Quest>& quest) override;
    void OnRemoved() override;
    void Refresh() override;

private:
    engine::Subscription progressSubscription_;
};

class UIQuestList : public BaseUIList<UIQuest, engine::Ref<Tavik::Components::Quest>> {
public:
    void OnCreate() override;
    void BuildList() override;
};

}  // namespace Tavik::UI
