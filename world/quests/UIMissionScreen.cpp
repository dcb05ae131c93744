/*
 * Shows the active missions as rows, lets a ready one be completed from its row, and keeps a mark
 * on the mission button for completed missions. Opening the screen clears the mark, asks the
 * mission manager to check its missions and builds the rows; closing it sets the mark again from
 * the manager's state. Completing a row repeats the check and the rebuild, reaching the list
 * through the screen's shared instance.
 */
#include "world/quests/UIMissionScreen.h"

#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "world/quests/QuestReward.h"

ENGINE_REGISTER(UIMissionButton, engine::Component);
ENGINE_REGISTER(UIMission, engine::Component);
ENGINE_REGISTER(UIMissionList, engine::Component);
ENGINE_REGISTER(UIMissionScreen, UIBaseScreen);

using Tavik::Components::ManualProgressQuest;

// ---- 1. UIMissionButton -----------------------------------------------------------------

void UIMissionButton::Fields(engine::FieldVisitor& v) {
    SafeInstancedComponent::Fields(v);
    v("exclamationMark", exclamationMark);
}

// Without a manager the mark is switched off.
void UIMissionButton::CheckNotificationStatus() {
    MissionManager* manager = MissionManager::instance();
    SetNotificationActive(manager && manager->hasCompletedMissions());
}

void UIMissionButton::SetNotificationActive(bool on) {
    if (engine::SceneObject* mark = exclamationMark.Get()) mark->SetActive(on);
}

// ---- 2. UIMission and UIMissionList -----------------------------------------------------

namespace {
void SetText(const engine::Ref<engine::UIText>& label, const std::string& text) {
    if (engine::UIText* t = label.Get()) t->text = text;
}
void SetShown(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (engine::SceneObject* o = object.Get()) o->SetActive(on);
}
}  // namespace

void UIMission::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("icon", icon);
    v("title", title);
    v("progress", progress);
    v("targetProgress", targetProgress);
    v("completeBase", completeBase);
    v("inProgressBase", inProgressBase);
    v("rewardAmountComplete", rewardAmountComplete);
    v("rewardAmountInProgress", rewardAmountInProgress);
    v("completeButton", completeButton);
}

// Fills the row from its mission data and changes nothing when the quest or the mission type is
// missing. The suffix goes on the target only: with prefix "x", suffix " m", progress 3 and target
// 10, the labels read "x3" and "x10 m".
void UIMission::Refresh() {
    ManualProgressQuest* quest = data.quest.Get();
    MissionData* type = data.type.data();
    if (!quest || !type) return;
    if (engine::UIImage* image = icon.Get()) image->sprite = type->icon;
    SetText(title, type->title);
    SetText(progress, type->progressPrefix + engine::ToString(quest->progress()));
    SetText(targetProgress,
            type->progressPrefix + engine::ToString(quest->progressTargetValue) + type->progressSuffix);
    const bool ready = quest->readyToComplete();
    SetShown(completeBase, ready);
    SetShown(inProgressBase, !ready);
    // A quest without a reward component gives an empty text, which also clears an amount left
    // from an earlier refresh. Both labels get it, as only one of the two bases is shown.
    const std::string amount = quest->reward() ? quest->reward()->reward->asString() : std::string();
    SetText(rewardAmountInProgress, amount);
    SetText(rewardAmountComplete, amount);
    if (engine::UIButton* button = completeButton.Get()) {
        // Cleared first so that repeated refreshes leave one handler; otherwise a single click
        // would try to complete the quest several times. This also drops listeners added
        // elsewhere.
        button->onClick.Clear();
        button->onClick.Add(this, [this] { OnClickComplete(); });
    }
}

// The button is disabled before the attempt, so it takes no further click while the completion
// runs. The rebuild comes last, once the manager has checked its missions and this row's button is
// enabled again.
void UIMission::OnClickComplete() {
    engine::UIButton* button = completeButton.Get();
    if (button) button->SetEnabled(false);
    ManualProgressQuest* quest = data.quest.Get();
    if (!quest || !quest->TryToComplete()) return;
    if (button) button->SetEnabled(true);
    if (MissionManager* manager = MissionManager::instance()) manager->CheckHasActiveMissions();
    if (UIMissionScreen* screen = UIMissionScreen::instance.Get())
        if (UIMissionList* rows = screen->list.Get()) rows->BuildList();
}

// Without a manager the list gets no mission rows.
void UIMissionList::BuildList() {
    BaseUIList::BuildList();
    MissionManager* manager = MissionManager::instance();
    if (!manager) return;
    for (MissionManager::Mission* mission : manager->activeMissions()) AddItem(*mission);
}

// ---- 3. UIMissionScreen -----------------------------------------------------------------

void UIMissionScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("list", list);
}

void UIMissionScreen::OnCreate() {
    // Set before the base runs, so code reached from there already finds this screen.
    instance = this;
    UIBaseScreen::OnCreate();
}

void UIMissionScreen::Show() {
    UIBaseScreen::Show();
    if (UIMissionButton* button = UIMissionButton::instance()) button->SetNotificationActive(false);
    // Checked before the rows are built, so they are read from the manager's state after the
    // check.
    if (MissionManager* manager = MissionManager::instance()) manager->CheckHasActiveMissions();
    if (UIMissionList* rows = list.Get()) rows->BuildList();
}

// The mark was cleared on opening, so it is worked out anew here and returns if completed missions
// are still waiting.
void UIMissionScreen::Hide() {
    UIBaseScreen::Hide();
    if (UIMissionButton* button = UIMissionButton::instance()) button->CheckNotificationStatus();
}
