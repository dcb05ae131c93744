#pragma once
// UIBaseScreen: the show and hide protocol of every screen of the game.
//
// Sections:
//   1. Saved fields and run-time state
//   2. The protocol (show, hide, instant hide, the two finished events, buttons)
//   3. Engine callbacks
//
// A screen owns a panel, the scene object that holds its visible content: the screen is shown
// exactly while the panel is active. Showing and hiding play the states "Show", "Hide" and
// "Idle" of the animation state machine on the screen's own object; the clips of "Show" and
// "Hide" end with events that call OnShowAnimationFinished and OnHideAnimationFinished by name.
// The screen itself never waits or times anything: everything that takes time lives in the
// clips, and the two finished events report back.
//
// Showing a screen again cancels a hide that is still under way. Otherwise a quick Hide()
// followed by Show() would leave the closing mark set, so the screen would report itself
// invisible, and the late hide-finished event of the earlier hide would deactivate the
// freshly shown panel. So Show() clears the mark, and a hide-finished event that belongs to a
// hide made before the latest show is ignored: it neither deactivates the panel nor runs a
// hide callback (a stored callback waits for the end of the next hide).

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {
class Animator;
class SceneObject;
class UIButton;
}  // namespace engine

class UIBaseScreen : public engine::Component {
public:
    // ---- 1. Fields ----------------------------------------------------------------------

    // Every screen component that is currently enabled, in the order they were enabled.
    static inline std::vector<engine::Ref<UIBaseScreen>> objects;

    engine::Ref<engine::SceneObject> panel;
    bool startHidden = true;

    // Found at creation on the screen's own object; none when the object has no state machine.
    engine::Ref<engine::Animator> anim;
    // The buttons on the screen's object and its active descendants at creation.
    std::vector<engine::Ref<engine::UIButton>> _buttons;

    std::function<void()> showCallback;
    std::function<void()> hideCallback;
    bool isAnimatingClosed = false;

    // The panel is active (its own flag) and no hide is under way.
    bool isVisible() const;

    // ---- 2. The protocol ----------------------------------------------------------------

    virtual void Show();
    virtual void Show(std::function<void()> callback);
    // The quick hide: the panel goes at once while the "Hide" clip still runs. Without a state
    // machine it does nothing.
    virtual void Hide();
    // The animated hide: the panel stays until the "Hide" clip reports its end.
    virtual void Hide(std::function<void()> callback);
    virtual void HideInstant();
    virtual void OnHideAnimationFinished();
    virtual void OnShowAnimationFinished();

    void EnableButtons(bool on);

    // ---- 3. Engine callbacks ------------------------------------------------------------

    void OnCreate() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void Fields(engine::FieldVisitor& v) override;

protected:
    // Starts a state from its beginning on the first layer that has it.
    void PlayState(const char* stateName);
    // True when a show came after the latest hide: a hide-finished event now is stale.
    bool IsHideCancelledByShow() const { return lastShowStamp_ > lastHideStamp_; }

private:
    // Order stamps of the latest hide and the latest show: a hide-finished event counts only
    // when no show came after the hide it ends.
    std::uint64_t lastHideStamp_ = 0;
    std::uint64_t lastShowStamp_ = 0;
    static inline std::uint64_t nextStamp_ = 0;
};
