/*
 * Schedules a one-time hint and carries its unfinished wait over to the next run. OnStart queues
 * Show with the remaining time, Show queues Hide, and OnDestroyed stores what is left. The
 * waiting_ flag ties them together: it is true only between OnStart and Show.
 */
#include "rewards/ui/FTUEPrompt.h"

#include <algorithm>

#include "engine/loop/Time.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "framework/runtime/CInvoker.h"

ENGINE_REGISTER(FTUEPrompt, engine::Component);

namespace {

engine::PreferenceStore& Prefs() { return engine::PreferenceStore::Current(); }

}  // namespace

bool FTUEPrompt::isShown() const { return Prefs().GetInt("onboarded." + ID, 0) == 1; }

float FTUEPrompt::timeLeft() const { return Prefs().GetFloat("onboardedTime." + ID, showAfterSeconds); }

void FTUEPrompt::OnCreate() { Hide(); }

void FTUEPrompt::OnStart() {
    if (isShown()) return;
    engine::Ref<FTUEPrompt> self(this);
    Tavik::Core::CInvoker::InvokeDelayed(
        [self] {
            if (self) self->Show();
        },
        timeLeft());
    timeStart = engine::Time::realtimeSinceStartup();
    waiting_ = true;
}

// The shown flag is saved here rather than in Hide, so leaving while the hint is visible still
// counts as shown.
void FTUEPrompt::Show() {
    waiting_ = false;
    if (prompt) prompt->SetActive(true);
    Prefs().SetInt("onboarded." + ID, 1);
    engine::Ref<FTUEPrompt> self(this);
    Tavik::Core::CInvoker::InvokeDelayed(
        [self] {
            if (self) self->Hide();
        },
        hideAfterSeconds);
}

void FTUEPrompt::Hide() {
    if (prompt) prompt->SetActive(false);
}

void FTUEPrompt::OnDestroyed() {
    if (!waiting_) return;
    // timeLeft() still returns the value this run began with: 30 s left minus 12 s elapsed stores
    // 18.
    const float elapsed = engine::Time::realtimeSinceStartup() - timeStart;
    Prefs().SetFloat("onboardedTime." + ID, std::max(0.0f, timeLeft() - elapsed));
}

void FTUEPrompt::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("ID", ID);
    v("showAfterSeconds", showAfterSeconds);
    v("hideAfterSeconds", hideAfterSeconds);
    v("prompt", prompt);
    v("timeStart", timeStart);
}
