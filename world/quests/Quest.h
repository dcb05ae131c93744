#pragma once
// Quests: a target and a progress, assigned (active), ready when the progress reaches the
// target, then completed, which raises the completion a reward component listens to.
//
// Sections:
//   1. Quest (states, the list of active quests, saving)
//   2. ManualProgressQuest (a stored progress raised by AddProgress)
//   3. DynamicProgressQuest (a progress computed by an assigned function)
//
// Saved record: store "quest", key = `id`; a JSON object with "active" (boolean), and for a
// manual quest "progress" (number, read back as a whole number). A damaged record is set aside
// with one error; members of the wrong kind are ignored.
//
// The list of active quests holds weak handles, and a quest that is disabled or destroyed
// leaves it, so the list never holds a freed quest nor the same quest twice.
//
// Main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/data/ISaveLoad.h"
#include "framework/persistence/IJsonSerializable.h"

namespace Tavik::Components {

class QuestReward;

// ---- 1. Quest ---------------------------------------------------------------------------

class Quest : public engine::Component, public Tavik::Core::IJsonSerializable, public Tavik::Core::ISaveLoad {
public:
    // The assigned, not yet completed quests, in order of assignment.
    static inline std::vector<engine::Ref<Quest>> activeQuests;
    // Raised after every addition to or removal from activeQuests.
    static inline engine::Event<> onActiveQuestListChanged;

    std::string id;
    double progressTargetValue = 0;
    bool autoComplete = false;
    std::string title = "Collect Dinosaur Bones";
    std::string progressPrefix;
    std::string progressSuffix = " Bones";

    engine::Event<> onAssigned;
    engine::Event<> onProgress;
    engine::Event<> onProgressComplete;
    engine::Event<> onComplete;

    void Fields(engine::FieldVisitor& v) override;

    bool active() const { return active_; }
    void active(bool value) { active_ = value; }

    virtual double progress() { return 0; }
    virtual bool readyToComplete() { return progress() >= progressTargetValue; }
    virtual bool completed() { return readyToComplete() && !active_; }
    // prefix + progress + " / " + target + suffix, in the current culture.
    virtual std::string progressString();
    // The reward component on this quest's object, or null.
    virtual QuestReward* reward();

    // Raises the progress notifications when the progress moved, and completes an active
    // quest with autoComplete once the target is reached. Does not save.
    virtual bool CheckProgress();
    // Completes an active quest that is ready, then saves; false (and nothing) otherwise.
    virtual bool TryToComplete();

    virtual void OnAssigned();
    virtual void OnProgress() { onProgress.Invoke(); }
    virtual void OnProgressComplete() { onProgressComplete.Invoke(); }
    virtual void OnComplete();

    void OnCreate() override { Load(); }
    void OnStart() override;
    void OnEnabled() override;
    void OnDisabled() override;

    void Save() override;
    void Load() override;
    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

    // Assigns the quest (and saves) unless it is active or already ready.
    void SetActive();

private:
    // Leaves activeQuests (every entry of this quest, and entries of freed quests); true when
    // something was removed.
    bool Delist();
    bool Listed() const;

    bool active_ = false;
    double _lastCheckedProgress = -1;
    bool started_ = false;
};

// ---- 2. ManualProgressQuest -------------------------------------------------------------

class ManualProgressQuest : public Quest {
public:
    double progressValue = 0;

    double progress() override { return progressValue; }
    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;

    // Only while active and not ready: adds, checks the progress, saves.
    virtual void AddProgress(double amt);
};

// ---- 3. DynamicProgressQuest ------------------------------------------------------------

class DynamicProgressQuest : public Quest {
public:
    // Assigned by the owning code; without it the progress is 0.
    std::function<double()> GetProgress;

    double progress() override { return GetProgress ? GetProgress() : 0; }
};

}  // namespace Tavik::Components
