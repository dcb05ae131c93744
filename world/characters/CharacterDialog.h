#pragma once
// CharacterDialog: a character's speech or thought bubble. A line stays up for a few seconds
// of real time; lines can come as a timed series, and once-only lines are remembered across
// runs in the preference store ("dialog-" + the line id holds 1 once shown).
//
// Showing a line: unless forced, nothing happens while a bubble is up (`visible`). The bubble
// plays "Show" from its start with an empty label, shows the speech pointer for speech or the
// thought dots for a thought, and schedules its hide after `time` seconds, replacing the hide
// this bubble had pending. The "Show" clip's end event hands the line to the typewriter; the
// "Hide" clip's end event takes `visible` down, and only then does an unforced line go through.
//
// The hide timer belongs to this bubble alone: two characters of one entity type never cancel
// each other's hide. A bubble widget that is not set is skipped; without an animator (or a
// "Show" / "Hide" state in it) that step completes at once, so a bubble still comes down.
//
// Series: line i is shown (time + 1) x i seconds after the call (the first at once), and the
// callback runs after (time + 1) x n seconds. Lines are read from the shared list when their
// turn comes: a line no longer in it is skipped, and the callback still runs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "framework/persistence/EntityModule.h"

namespace engine {
class Animator;
class SceneObject;
class TypewriterText;
class UIText;
}  // namespace engine

class CharacterDialog : public Tavik::Core::EntityModule {
public:
    enum class DialogType { SPEECH = 0, THOUGHT = 1 };
    using Callback = std::function<void()>;
    using Lines = std::shared_ptr<const std::vector<std::string>>;

    CharacterDialog();
    ~CharacterDialog() override;

    // Scene fields: the bubble's state machine ("Show", "Hide"), its label, the typewriter,
    // the speech pointer and the thought dots.
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::UIText> dialogText;
    engine::Ref<engine::TypewriterText> player;
    engine::Ref<engine::SceneObject> speechQuip;
    std::vector<engine::Ref<engine::SceneObject>> dialogDots;
    // A bubble is up or going up.
    bool visible = false;
    // The line being shown.
    std::string dialog;

    // True when the line went up (false: refused because a bubble is up and it was not forced).
    bool Show(const std::string& line, bool force = false, float time = 5.0f,
              DialogType dialogType = DialogType::THOUGHT);
    bool Say(const std::string& line, bool force = false, float time = 5.0f);
    bool Think(const std::string& line, bool force = false, float time = 5.0f);

    // Shows a line never shown before; the id is marked only when the line really went up.
    // False (and the id stays unseen) when it was seen before or the bubble refused it.
    bool ShowIfNotSeen(const std::string& id, const std::string& line, bool force = true, float time = 5.0f,
                       DialogType dialogType = DialogType::THOUGHT);

    // A series read from `lines` as each turn comes (the caller may change the list meanwhile).
    void ShowSeries(Lines lines, Callback callback = {}, bool force = false, float time = 5.0f,
                    DialogType dialogType = DialogType::THOUGHT);
    void ShowSeries(std::vector<std::string> lines, Callback callback = {}, bool force = false, float time = 5.0f,
                    DialogType dialogType = DialogType::THOUGHT);
    // The once-only series: when the id was seen, or the first line does not go up (an empty
    // list has none), nothing happens, the callback does not run and the result is false; else
    // the id is marked as the first line goes up and the series runs.
    bool ShowSeriesIfNotSeen(const std::string& id, Lines lines, Callback callback = {}, bool force = false,
                             float time = 5.0f, DialogType dialogType = DialogType::THOUGHT);
    bool ShowSeriesIfNotSeen(const std::string& id, std::vector<std::string> lines, Callback callback = {},
                             bool force = false, float time = 5.0f, DialogType dialogType = DialogType::THOUGHT);

    static bool HasThoughtShown(const std::string& id);
    static void SetThoughtShown(const std::string& id);

    bool hasCurrentThought() const { return visible; }

    // Plays "Hide".
    void Hide();
    // Called by the end events of the "Show" and "Hide" clips.
    void OnShowAnimationFinished();
    void OnHideAnimationFinished();

    void Fields(engine::FieldVisitor& v) override;

private:
    // The animator when it can play the state; null otherwise.
    engine::Animator* AnimatorWith(const char* state) const;
    void ScheduleHide(float time);
    // Schedules lines 1.. and the callback of a series whose first line was handled.
    void ScheduleRest(const Lines& lines, Callback callback, bool force, float time, DialogType dialogType);

    // The delayed-call id of this bubble's hide: unique to the bubble.
    std::string hideId_;
    // Counts hides scheduled: a hide acts only while it is the latest, even when a cancel
    // could not reach it yet (a call still waiting to join the scheduler).
    std::uint64_t hideSerial_ = 0;
};
