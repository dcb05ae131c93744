#pragma once
// UIToggle: an on/off control. A click flips it; `onValueChanged` reports each real change,
// SetIsOnWithoutNotify changes it silently (for code that shows stored state).
//
// UIToggleGroup: at most one of its toggles is on. Turning one on turns the others off (each
// reporting its change); unless `allowSwitchOff`, the toggle that is on cannot be turned off
// by itself, so exactly one stays on once one has been.

#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/ui/UISelectable.h"

namespace engine {

class UIToggleGroup;

class UIToggle : public UISelectable, public IPointerClickHandler {
public:
    Event<bool> onValueChanged;
    // Shown (enabled) while the toggle is on: the check mark.
    Ref<Graphic> graphic;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on) { Set(on, true); }
    void SetIsOnWithoutNotify(bool on) { Set(on, false); }

    UIToggleGroup* group() const { return group_.Get(); }
    // Moves the toggle into `group` (null: none).
    void SetGroup(UIToggleGroup* group);

    void OnPointerClick(PointerEventData& data) override;
    void OnCreate() override;
    void OnDestroyed() override;
    void Fields(FieldVisitor& v) override;

private:
    friend class UIToggleGroup;
    void Set(bool on, bool notify);
    void ShowState();

    bool isOn_ = false;
    Ref<UIToggleGroup> group_;
};

class UIToggleGroup : public Component {
public:
    bool allowSwitchOff = false;

    bool AnyTogglesOn() const;
    // The toggles of the group that are on.
    std::vector<UIToggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool notify = true);

    void Fields(FieldVisitor& v) override;

private:
    friend class UIToggle;
    void Register(UIToggle* toggle);
    void Unregister(UIToggle* toggle);
    // Turns every other toggle off.
    void NotifyToggleOn(UIToggle* toggle, bool notify);

    std::vector<Ref<UIToggle>> toggles_;
};

}  // namespace engine
