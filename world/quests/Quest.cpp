/*
 * Takes a quest from waiting through active to completed and keeps the shared active list and the
 * saved record in step. A quest restored as active is announced by OnStart through the same
 * OnAssigned that SetActive uses. CheckProgress raises the progress events and completes
 * autoComplete quests, while TryToComplete completes on request. Completed is not a stored state:
 * it means ready and no longer active.
 */
#include "world/quests/Quest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "engine/types/Types.h"
#include "framework/persistence/Database.h"
#include "world/quests/QuestReward.h"
#include "world/quests/SavedRecord.h"

ENGINE_REGISTER(Tavik::Components::Quest, engine::Component);
ENGINE_REGISTER(Tavik::Components::ManualProgressQuest, Tavik::Components::Quest);
ENGINE_REGISTER(Tavik::Components::DynamicProgressQuest, Tavik::Components::Quest);

namespace Tavik::Components {

namespace {
constexpr const char* kStore = "quest";
}

// ---- 1. Quest ---------------------------------------------------------------------------

void Quest::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("id", id);
    v("progressTargetValue", progressTargetValue);
    v("autoComplete", autoComplete);
    v("title", title);
    v("progressPrefix", progressPrefix);
    v("progressSuffix", progressSuffix);
}

std::string Quest::progressString() {
    return progressPrefix + engine::ToString(progress()) + " / " + engine::ToString(progressTargetValue) +
           progressSuffix;
}

QuestReward* Quest::reward() { return sceneObject() ? sceneObject()->GetComponent<QuestReward>() : nullptr; }

bool Quest::CheckProgress() {
    const double now = progress();
    // The last checked value starts at -1, so the first check notifies even when the progress is
    // 0.
    if (now != _lastCheckedProgress) {
        _lastCheckedProgress = now;
        OnProgress();
    }
    if (now < progressTargetValue) return false;
    // Raised on each check that finds the target reached, not just the first, so listeners must
    // accept repeats.
    OnProgressComplete();
    // A quest completes once: a check after completion (or before assignment) only reports.
    if (autoComplete && active_) {
        OnComplete();
        Save();
    }
    return true;
}

bool Quest::TryToComplete() {
    if (!active_ || !readyToComplete()) return false;
    OnComplete();
    Save();
    return true;
}

bool Quest::Listed() const {
    return std::any_of(activeQuests.begin(), activeQuests.end(),
                       [this](const engine::Ref<Quest>& q) { return q.Get() == this; });
}

bool Quest::Delist() {
    const auto before = activeQuests.size();
    std::erase_if(activeQuests, [this](const engine::Ref<Quest>& q) { return !q.Get() || q.Get() == this; });
    return activeQuests.size() != before;
}

void Quest::OnAssigned() {
    // A quest set active before its OnStart comes through here twice; this test prevents a second
    // entry.
    if (!Listed()) activeQuests.emplace_back(this);
    onActiveQuestListChanged.Invoke();
    onAssigned.Invoke();
}

void Quest::OnComplete() {
    // Cleared and delisted before the events, so listeners see the quest as inactive and may
    // activate another in its place.
    active_ = false;
    Delist();
    onActiveQuestListChanged.Invoke();
    onComplete.Invoke();
}

void Quest::OnStart() {
    started_ = true;
    if (active_) OnAssigned();
}

void Quest::OnEnabled() {
    // Back from a switch-off: an assigned quest is listed again (its first listing is OnStart's).
    if (started_ && active_ && !Listed()) {
        activeQuests.emplace_back(this);
        onActiveQuestListChanged.Invoke();
    }
}

void Quest::OnDisabled() {
    if (Delist()) onActiveQuestListChanged.Invoke();
}

void Quest::SetActive() {
    // Refusing a ready quest keeps a completed one from being assigned again. With a target of 0,
    // a progress of 0 already counts as ready.
    if (active_ || readyToComplete()) return;
    active_ = true;
    OnAssigned();
    Save();
}

void Quest::Save() { Tavik::Core::Database::Write<engine::JsonNode>(kStore, id, SerializeJSON()); }

// `id` is the key, so it must be set before creation. The reading is virtual, which lets a manual
// quest restore its progress from the same record.
void Quest::Load() { DeserializeJSON(Tavik::Core::ReadSavedRecord(kStore, id, "the quest \"" + id + "\"")); }

engine::JsonNode Quest::SerializeJSON() {
    engine::JsonNode data = engine::JsonNode::object();
    data["active"] = active_;
    return data;
}

void Quest::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    const auto found = data.find("active");
    if (found != data.end() && found->is_boolean()) active_ = found->get<bool>();
}

// ---- 2. ManualProgressQuest -------------------------------------------------------------

engine::JsonNode ManualProgressQuest::SerializeJSON() {
    engine::JsonNode data = Quest::SerializeJSON();
    data["progress"] = progress();
    return data;
}

void ManualProgressQuest::DeserializeJSON(const engine::JsonNode& data) {
    Quest::DeserializeJSON(data);
    if (!data.is_object()) return;
    const auto found = data.find("progress");
    if (found == data.end() || !found->is_number()) return;
    // Read as a whole 32-bit number, as it always was: 2.5 comes back as 2. A damaged value is
    // kept within the range (and NaN reads as 0) instead of converting out of range.
    const double stored = found->get<double>();
    // Tested before the clamp, which would pass NaN through, and converting NaN to an integer is
    // undefined.
    if (std::isnan(stored)) {
        progressValue = 0;
        return;
    }
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    // The cast drops the fraction toward zero, so -2.5 gives -2, while 3000000000 is first clamped
    // to 2147483647.
    progressValue = static_cast<double>(static_cast<std::int32_t>(std::clamp(stored, lo, hi)));
}

void ManualProgressQuest::AddProgress(double amt) {
    if (!active() || readyToComplete()) return;
    // The sum is not cut at the target: 8 plus 5 with a target of 10 stays 13, and later amounts
    // are refused as the quest is ready.
    progressValue += amt;
    CheckProgress();
    // Saved after the check, so the record also holds the state left by an automatic completion.
    Save();
}

}  // namespace Tavik::Components
