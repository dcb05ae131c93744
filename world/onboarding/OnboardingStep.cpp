/*
 * Moves tutorial steps from begun to completed and keeps those flags across sessions. Begin sets a
 * flag, raises onStarted for the helpers and the database, and queues the message; Complete sets
 * the other flag, raises onCompleted, hides the screen and may begin the next step. The database
 * restores the flags on creation, then subscribes to its steps so that each begin and completion
 * rewrites the record, and on start it begins the running steps again. Flags change before their
 * event is raised, because the save that runs inside the event reads them.
 */
#include "world/onboarding/OnboardingStep.h"

#include <algorithm>
#include <string>

#include "engine/log/Debug.h"
#include "engine/text/Format.h"
#include "engine/types/Types.h"
#include "framework/persistence/Database.h"
#include "framework/runtime/CInvoker.h"
#include "world/onboarding/UIOnboardingMessage.h"
#include "world/quests/SavedRecord.h"

ENGINE_REGISTER(Tavik::Core::OnboardingStep, Tavik::Core::BaseComponentType);
ENGINE_REGISTER(Tavik::Core::OnboardingDatabase, engine::Component);

namespace Tavik::Core {

namespace {
constexpr const char* kStore = "onboarding";
constexpr const char* kKey = "steps";

const char* TrueFalse(bool value) {
    return value ? "True" : "False";
}

// Takes the member when it is a boolean; anything else leaves the flag as it is.
void ReadFlag(const engine::JsonNode& data, const char* name, bool& flag) {
    const auto found = data.find(name);
    if (found != data.end() && found->is_boolean()) flag = found->get<bool>();
}

// Each flag is absent or a boolean.
bool FlagsWellFormed(const engine::JsonNode& element) {
    for (const char* name : {"isStarted", "isCompleted"}) {
        const auto found = element.find(name);
        if (found != element.end() && !found->is_boolean()) return false;
    }
    return true;
}
}  // namespace

// ---- 1. OnboardingStepReference ---------------------------------------------------------

OnboardingStep* OnboardingStepReference::data() {
    return ResolveCachedThrough<OnboardingDatabase>();
}

// ---- 2. OnboardingStep ------------------------------------------------------------------

void OnboardingStep::Fields(engine::FieldVisitor& v) {
    BaseComponentType::Fields(v);
    v("uiMessage", uiMessage);
    v("automaticNextStep", automaticNextStep);
    v("nextStep", nextStep);
    v("debug", debug);
}

void OnboardingStep::Begin(engine::Transform* location) {
    if (debug) engine::Debug::Log(engine::Format("OnBoarding {0} BEGIN ({1})", type, TrueFalse(isCompleted)));
    if (isCompleted) return;
    // Set before the event: the database saves from inside onStarted, and the record must already
    // show this step as started.
    isStarted = true;
    onStarted.Invoke(location);
    if (uiMessage.empty()) return;
    // The step may be gone when the delay ends, so the callback holds a Ref instead of a bare
    // pointer.
    const engine::Ref<OnboardingStep> self(this);
    CInvoker::InvokeDelayed(
        [self] {
            // Only a step still running shows its message: a completed step has hidden the
            // screen and must not bring its text back.
            OnboardingStep* step = self.Get();
            if (!step || !step->isRunning()) return;
            if (UIOnboardingMessage* screen = UIOnboardingMessage::instance.Get())
                screen->Show(step->uiMessage, false);
        },
        kMessageDelay);
}

void OnboardingStep::Complete() {
    if (debug)
        engine::Debug::Log(engine::Format("OnBoarding {0} COMPLETE ({1}) ({2})", type, TrueFalse(isStarted),
                                          TrueFalse(isCompleted)));
    // A step that never began cannot be completed, and a second call ends here, so onCompleted is
    // raised once.
    if (!isRunning()) return;
    // Set before the event so that the save sees it, and so that a subscriber calling Complete
    // again is stopped by the check above.
    isCompleted = true;
    onCompleted.Invoke();
    if (!uiMessage.empty())
        if (UIOnboardingMessage* screen = UIOnboardingMessage::instance.Get()) screen->Hide();
    if (!automaticNextStep) return;
    // The screen is hidden before this, so the hide cannot fall on the next step's text. If the
    // next step is already completed, its Begin returns at once and the chain ends there; it does
    // not move on to the step after.
    if (OnboardingStep* next = nextStep.data()) next->Begin(nullptr);
}

void OnboardingStep::SetMessage(const std::string& msg) {
    if (msg.empty()) return;
    if (UIOnboardingMessage* screen = UIOnboardingMessage::instance.Get()) screen->Message(msg);
}

engine::JsonNode OnboardingStep::SerializeJSON() {
    engine::JsonNode data = engine::JsonNode::object();
    data["type"] = type;
    data["isStarted"] = isStarted;
    data["isCompleted"] = isCompleted;
    return data;
}

void OnboardingStep::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    // The flags are written directly and no event is raised, so restoring shows no message and
    // triggers no save.
    ReadFlag(data, "isStarted", isStarted);
    ReadFlag(data, "isCompleted", isCompleted);
}

// ---- 3. OnboardingDatabase --------------------------------------------------------------

bool OnboardingDatabase::isAllOnboardingCompleted() {
    OnboardingDatabase* database = instance();
    if (!database) return true;
    // Entries whose step is gone do not count as uncompleted.
    return std::none_of(database->list.begin(), database->list.end(),
                        [](const engine::Ref<OnboardingStep>& s) {
                            const OnboardingStep* step = s.Get();
                            return step && !step->isCompleted;
                        });
}

void OnboardingDatabase::Fields(engine::FieldVisitor& v) {
    BaseComponentTypeDatabase::Fields(v);
    v("automaticallyBeginOnboarding", automaticallyBeginOnboarding);
    v("firstStep", firstStep);
}

void OnboardingDatabase::OnCreate() {
    BaseComponentTypeDatabase::OnCreate();
    Load();
    for (const engine::Ref<OnboardingStep>& entry : list) {
        OnboardingStep* step = entry.Get();
        if (!step) continue;
        // Tied to the database: a database that goes is never called by a step that stays.
        step->onStarted.Add(this, [this](engine::Transform* location) { SaveOnStart(location); });
        step->onCompleted.Add(this, [this] { Save(); });
    }
}

void OnboardingDatabase::OnStart() {
    // Handles first: a begin may change what the steps are doing, never which steps there are.
    const std::vector<engine::Ref<OnboardingStep>> steps = list;
    // Begin accepts a running step and raises onStarted again, which brings back its arrow and
    // message. The flag is read when the step's turn comes, so one completed by an earlier begin
    // is left alone. The location is null because the record does not hold one.
    for (const engine::Ref<OnboardingStep>& entry : steps)
        if (OnboardingStep* step = entry.Get(); step && step->isRunning()) step->Begin(nullptr);
    if (!automaticallyBeginOnboarding) return;
    if (OnboardingStep* first = firstStep.data(); first && !first->isCompleted) first->Begin(nullptr);
}

void OnboardingDatabase::SaveOnStart(engine::Transform*) {
    Save();
}

engine::JsonNode OnboardingDatabase::SerializeJSON() {
    engine::JsonNode steps = engine::JsonNode::array();
    for (const engine::Ref<OnboardingStep>& entry : list)
        if (OnboardingStep* step = entry.Get()) steps.push_back(step->SerializeJSON());
    return steps;
}

void OnboardingDatabase::DeserializeJSON(const engine::JsonNode& data) {
    if (data.empty()) return;  // the missing record, "{}", and an empty list restore nothing
    if (!data.is_array()) {
        engine::Debug::LogError("The saved onboarding steps are not a list; the steps start afresh");
        return;
    }
    bool damaged = false;
    for (const engine::JsonNode& element : data) {
        if (!element.is_object()) {
            damaged = true;
            continue;
        }
        const auto id = element.find("type");
        // An entry without an id, or with an id that finds no step, is skipped without counting as
        // damage.
        if (id == element.end()) continue;
        if (!id->is_string()) {
            damaged = true;
            continue;
        }
        OnboardingStep* step = Get(id->get<std::string>());
        if (!step) continue;
        // Damage is noted per entry, yet its good flags are still used. With "isStarted" true and
        // "isCompleted" 1, the step becomes started, keeps its own completed flag, and the error
        // is logged once after the loop.
        damaged |= !FlagsWellFormed(element);
        step->DeserializeJSON(element);
    }
    if (damaged)
        engine::Debug::LogError("Some saved onboarding steps are damaged; those entries are ignored");
}

void OnboardingDatabase::Save() {
    // The whole list is written each time under one key, so the record holds the state of all the
    // steps present at that moment.
    Database::Write<engine::JsonNode>(kStore, kKey, SerializeJSON());
}

void OnboardingDatabase::Load() {
    DeserializeJSON(ReadSavedRecord(kStore, kKey, "the onboarding steps"));
}

}  // namespace Tavik::Core
