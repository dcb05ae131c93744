#pragma once
// Onboarding: tutorial steps placed in the scene, the reference that names one, and the
// database that lists them and keeps their started and completed flags in one record.
//
// Sections:
//   1. OnboardingStepReference (a step by id, cached while the step lives)
//   2. OnboardingStep (begin, complete, the delayed message)
//   3. OnboardingDatabase (the list, its record, resuming at start)
//
// A step is new, running (started) or done (completed); nothing moves back. Beginning a
// running step raises onStarted again (its helpers show their arrow and message again), and a
// step resumed at start may so begin twice. The message of a step shows one second after its
// begin, and only while the step is still running: a step completed within that second
// leaves the screen hidden.
//
// Saved record: store "onboarding", key "steps"; a JSON array with one object per listed
// step, in list order: "type", "isStarted", "isCompleted". A damaged record (no JSON, not an
// array, elements that are not objects, flags that are not booleans) is ignored where it is
// damaged, with one error, and the steps keep what they have.
//
// Main thread only.

#include <functional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/data/BaseComponentType.h"
#include "framework/data/BaseComponentTypeDatabase.h"
#include "framework/data/BaseScriptableTypeReference.h"
#include "framework/data/ISaveLoad.h"
#include "framework/persistence/IJsonSerializable.h"

namespace engine {
class Transform;
}

namespace Tavik::Core {

class OnboardingStep;

// ---- 1. OnboardingStepReference ---------------------------------------------------------

class OnboardingStepReference : public BaseComponentTypeReference<OnboardingStep> {
public:
    using BaseComponentTypeReference::BaseComponentTypeReference;

    // An empty id becomes "NONE"; the step is looked up once and kept while it lives.
    OnboardingStep* data() override;
};

// ---- 2. OnboardingStep ------------------------------------------------------------------

class OnboardingStep : public BaseComponentType, public IJsonSerializable {
public:
    // The seconds of real time between a begin and its message.
    static constexpr float kMessageDelay = 1.0f;

    std::string uiMessage;
    bool automaticNextStep = false;
    OnboardingStepReference nextStep;
    bool debug = false;

    // Raised at every begin of a step that is not completed, with the begin's location.
    engine::Event<engine::Transform*> onStarted;
    // Raised once, at completion.
    engine::Event<> onCompleted;

    bool isStarted = false;
    bool isCompleted = false;

    bool isRunning() const { return isStarted && !isCompleted; }

    void Fields(engine::FieldVisitor& v) override;

    void DeserializeJSON(const engine::JsonNode& data) override;
    engine::JsonNode SerializeJSON() override;
    virtual void Begin(engine::Transform* location);
    virtual void Complete();

    // Puts `msg` on the message screen (an empty text leaves it as it is).
    void SetMessage(const std::string& msg);
};

// ---- 3. OnboardingDatabase --------------------------------------------------------------

class OnboardingDatabase : public BaseComponentTypeDatabase<OnboardingDatabase, OnboardingStep> {
public:
    bool automaticallyBeginOnboarding = false;
    OnboardingStepReference firstStep;

    // No step of the database is left uncompleted (true without a database or steps).
    static bool isAllOnboardingCompleted();

    void Fields(engine::FieldVisitor& v) override;

    // The database's creation, the record, then saving on every begin and completion.
    void OnCreate() override;
    // Resumes the running steps, then begins the first step when asked to.
    void OnStart() override;
    void SaveOnStart(engine::Transform* location);

    engine::JsonNode SerializeJSON() override;
    void DeserializeJSON(const engine::JsonNode& data) override;
    void Save() override;
    void Load() override;
};

}  // namespace Tavik::Core
