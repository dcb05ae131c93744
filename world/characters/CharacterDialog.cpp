/*
 * Shows one line at a time in a character's bubble. Show stores the line, schedules the hide and
 * plays the "Show" state; the end of that clip, or Show itself when the state cannot play, calls
 * OnShowAnimationFinished, which puts the text up. Hide works the same way with "Hide", and the
 * bubble counts as visible until OnHideAnimationFinished. A series is laid out in advance as
 * delayed Show calls, and once-only lines are remembered by id in the PreferenceStore.
 */
#include "world/characters/CharacterDialog.h"

// Sections:
//   1. Registration and fields
//   2. Showing and hiding a line
//   3. Once-only lines and series

#include <utility>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/types/Types.h"
#include "engine/ui/TypewriterText.h"
#include "engine/ui/UIText.h"
#include "framework/persistence/Entity.h"
#include "framework/runtime/CInvoker.h"

ENGINE_REGISTER(CharacterDialog, Tavik::Core::EntityModule);
ENGINE_METHOD(CharacterDialog, OnShowAnimationFinished);
ENGINE_METHOD(CharacterDialog, OnHideAnimationFinished);

using Tavik::Core::CInvoker;

// ---- 1. Registration and fields ---------------------------------------------------------

namespace {

// Numbers the bubbles of the process, so each has a hide id of its own.
std::uint64_t nextBubbleNumber = 1;

// The prefix groups these ids in the shared store: "intro" is kept under "dialog-intro".
std::string SeenKey(const std::string& id) {
    return "dialog-" + id;
}

}  // namespace

// The first bubble gets "#1", the next "#2".
CharacterDialog::CharacterDialog() : hideId_("#" + std::to_string(nextBubbleNumber++)) {}
CharacterDialog::~CharacterDialog() = default;

void CharacterDialog::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("anim", anim);
    v("dialogText", dialogText);
    v("player", player);
    v("speechQuip", speechQuip);
    v("dialogDots", dialogDots);
    v("visible", visible);
    v("dialog", dialog);
}

// ---- 2. Showing and hiding a line -------------------------------------------------------

engine::Animator* CharacterDialog::AnimatorWith(const char* state) const {
    engine::Animator* machine = anim.Get();
    // A machine that is off, or lacks the state, would never raise the clip's end event.
    return machine && machine->isActiveAndEnabled() && machine->HasState(state) ? machine : nullptr;
}

bool CharacterDialog::Show(const std::string& line, bool force, float time, DialogType dialogType) {
    // A line without force is also refused during the hide clip, since visible stays true until
    // that clip has ended.
    if (visible && !force) return false;
    visible = true;
    dialog = line;
    // Emptied now so the previous line is not seen during the show clip.
    if (engine::UIText* label = dialogText.Get()) label->text.clear();
    if (engine::SceneObject* quip = speechQuip.Get()) quip->SetActive(dialogType == DialogType::SPEECH);
    for (const auto& dot : dialogDots)
        if (engine::SceneObject* shown = dot.Get()) shown->SetActive(dialogType == DialogType::THOUGHT);
    // The time counts from this call, so the show clip and the typing use up part of it.
    ScheduleHide(time);
    if (engine::Animator* machine = AnimatorWith("Show"))
        machine->Play("Show", -1, 0.0f);
    else
        OnShowAnimationFinished();
    return true;
}

bool CharacterDialog::Say(const std::string& line, bool force, float time) {
    return Show(line, force, time, DialogType::SPEECH);
}

bool CharacterDialog::Think(const std::string& line, bool force, float time) {
    return Show(line, force, time, DialogType::THOUGHT);
}

void CharacterDialog::ScheduleHide(float time) {
    // The id names the character's type for diagnostics and this bubble's number to keep it
    // apart from the bubbles of other characters of that type.
    const Tavik::Core::Entity* entity = _owner.Get();
    // Type "guard" and bubble 4 give "DIALOGguard#4"; without an owner it is "DIALOG#4".
    const std::string id = "DIALOG" + (entity ? entity->type : std::string()) + hideId_;
    CInvoker::CancelInvoke(id);
    // A second guard beside the cancel. If the owner or its type changed since the last line, the
    // id differs and the old hide is not cancelled; it then finds a newer serial and leaves the
    // new line up.
    const std::uint64_t serial = ++hideSerial_;
    engine::Ref<CharacterDialog> self(this);
    CInvoker::InvokeDelayed(
        [self, serial] {
            if (self && self->hideSerial_ == serial) self->Hide();
        },
        time, id);
}

void CharacterDialog::Hide() {
    if (engine::Animator* machine = AnimatorWith("Hide"))
        machine->Play("Hide", -1, 0.0f);
    else
        OnHideAnimationFinished();
}

void CharacterDialog::OnShowAnimationFinished() {
    // Without a typewriter the label gets the whole line at once.
    if (engine::TypewriterText* typewriter = player.Get())
        typewriter->ShowText(dialog);
    else if (engine::UIText* label = dialogText.Get())
        label->text = dialog;
}

void CharacterDialog::OnHideAnimationFinished() {
    // From here on a line without force is accepted again.
    visible = false;
}

// ---- 3. Once-only lines and series ------------------------------------------------------

bool CharacterDialog::HasThoughtShown(const std::string& id) {
    // An id that was never stored reads as 0 and so counts as not seen.
    return engine::PreferenceStore::Current().GetInt(SeenKey(id), 0) == 1;
}

void CharacterDialog::SetThoughtShown(const std::string& id) {
    engine::PreferenceStore::Current().SetInt(SeenKey(id), 1);
}

bool CharacterDialog::ShowIfNotSeen(const std::string& id, const std::string& line, bool force, float time,
                                    DialogType dialogType) {
    // Show is tried only for an unseen id, and the id is marked only when the line was accepted,
    // so a refused line can be offered again.
    if (HasThoughtShown(id) || !Show(line, force, time, dialogType)) return false;
    SetThoughtShown(id);
    return true;
}

void CharacterDialog::ShowSeries(Lines lines, Callback callback, bool force, float time, DialogType dialogType) {
    if (!lines || lines->empty()) {
        // An empty series counts as finished, so whoever waits for its end goes on at once.
        if (callback) callback();
        return;
    }
    // The result is not used: if this line is refused, the later ones are still scheduled and each
    // makes its own attempt.
    Show(lines->front(), force, time, dialogType);
    ScheduleRest(lines, std::move(callback), force, time, dialogType);
}

void CharacterDialog::ShowSeries(std::vector<std::string> lines, Callback callback, bool force, float time,
                                 DialogType dialogType) {
    ShowSeries(std::make_shared<const std::vector<std::string>>(std::move(lines)), std::move(callback), force,
               time, dialogType);
}

bool CharacterDialog::ShowSeriesIfNotSeen(const std::string& id, Lines lines, Callback callback, bool force,
                                          float time, DialogType dialogType) {
    // Unlike ShowSeries, an empty list here returns false without running the callback, and the id
    // stays unmarked.
    if (HasThoughtShown(id) || !lines || lines->empty()) return false;
    if (!Show(lines->front(), force, time, dialogType)) return false;
    // Marked with the first line, so a series interrupted later is not offered again.
    SetThoughtShown(id);
    ScheduleRest(lines, std::move(callback), force, time, dialogType);
    return true;
}

bool CharacterDialog::ShowSeriesIfNotSeen(const std::string& id, std::vector<std::string> lines,
                                          Callback callback, bool force, float time, DialogType dialogType) {
    return ShowSeriesIfNotSeen(id, std::make_shared<const std::vector<std::string>>(std::move(lines)),
                               std::move(callback), force, time, dialogType);
}

void CharacterDialog::ScheduleRest(const Lines& lines, Callback callback, bool force, float time,
                                   DialogType dialogType) {
    const std::size_t count = lines->size();
    // The extra 1.0 leaves a gap after each hide starts, in which its clip can end; without force
    // the next line would be refused while the bubble is visible. With 3 lines and a time of 3,
    // the second line comes at 4, the third at 8 and the callback at 12.
    const float step = time + 1.0f;
    engine::Ref<CharacterDialog> self(this);
    for (std::size_t i = 1; i < count; ++i) {
        // The lambda shares ownership of the list, which therefore lives until the last delayed
        // line has run. The hide id is not used here, so the cancel in ScheduleHide leaves the
        // waiting lines alone.
        CInvoker::InvokeDelayed(
            [self, lines, i, force, time, dialogType] {
                // The list may have shrunk since the series began: a line gone is skipped.
                if (self && i < lines->size()) self->Show((*lines)[i], force, time, dialogType);
            },
            step * static_cast<float>(i));
    }
    if (!callback) return;
    CInvoker::InvokeDelayed(
        [self, callback = std::move(callback)] {
            // A bubble destroyed during the series drops the callback along with the remaining
            // lines.
            if (self) callback();
        },
        step * static_cast<float>(count));
}
