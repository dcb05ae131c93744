/*
 * Keeps quest rows in step with the active quests through two levels of events. The list builds
 * itself again when the set of active quests changes, passing each live quest to AddItem. A row
 * listens to its own quest from OnAdded until OnRemoved and rewrites its texts and colours on
 * progress.
 */
#include "world/quests/UIQuestList.h"

#include "engine/types/Types.h"
#include "engine/ui/UIText.h"

ENGINE_REGISTER(Tavik::UI::UIQuest, engine::Component);
ENGINE_REGISTER(Tavik::UI::UIQuestList, engine::Component);

namespace Tavik::UI {

using Tavik::Components::Quest;

void UIQuest::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("title", title);
    v("progress", progress);
    v("uncompleteTitleColor", uncompleteTitleColor);
    v("completeTitleColor", completeTitleColor);
    v("uncompleteNumberColor", uncompleteNumberColor);
    v("completeNumberColor", completeNumberColor);
}

void UIQuest::OnAdded(const engine::Ref<Quest>& quest) {
    data = quest;
    if (Quest* q = quest.Get()) progressSubscription_ = q->onProgress.Add(this, [this] { Refresh(); });
}

void UIQuest::OnRemoved() {
    // A quest that is already gone has nothing to unsubscribe from; the handle is still cleared,
    // so no stale subscription stays in the row.
    if (Quest* q = data.Get()) q->onProgress.Remove(progressSubscription_);
    progressSubscription_ = {};
}

void UIQuest::Refresh() {
    Quest* quest = data.Get();
    if (!quest) return;
    // Read once, so the title and the number take their colours from the same state.
    const bool ready = quest->readyToComplete();
    if (engine::UIText* t = title.Get()) {
        t->text = quest->title;
        t->color = ready ? completeTitleColor : uncompleteTitleColor;
    }
    if (engine::UIText* p = progress.Get()) {
        p->text = quest->progressString();
        p->color = ready ? completeNumberColor : uncompleteNumberColor;
    }
}

void UIQuestList::OnCreate() {
    BaseUIList::OnCreate();
    Quest::onActiveQuestListChanged.Add(this, [this] { BuildList(); });
}

void UIQuestList::BuildList() {
    BaseUIList::BuildList();
    // A copy: building a row never changes the list, but a quest's own handlers might.
    const std::vector<engine::Ref<Quest>> quests = Quest::activeQuests;
    for (const engine::Ref<Quest>& quest : quests)
        if (quest.Get()) AddItem(quest);
}

}  // namespace Tavik::UI
