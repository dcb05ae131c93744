/*
 * Flips toggles and keeps those of a group exclusive. A toggle's Set asks its enabled group
 * whether it may turn off, and on turning on has the group switch the others off before raising
 * its own event. The group holds references to its toggles, kept current by SetGroup, OnCreate and
 * OnDestroyed.
 */
#include "engine/ui/UIToggle.h"

#include <algorithm>

#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/Graphic.h"

ENGINE_REGISTER(engine::UIToggle, engine::UISelectable, engine::IPointerClickHandler);
ENGINE_REGISTER(engine::UIToggleGroup, engine::Component);

namespace engine {

// ---- UIToggle

void UIToggle::Set(bool on, bool notify) {
    if (on == isOn_) return;
    UIToggleGroup* g = group_.Get();
    bool grouped = g && g->isActiveAndEnabled();
    if (grouped && !on && !g->allowSwitchOff) {
        // The last toggle on in a group that needs one stays on.
        bool otherOn = false;
        for (UIToggle* t : g->ActiveToggles())
            if (t != this) otherOn = true;
        if (!otherOn) return;
    }
    // Stored before the group and handlers are told, so whoever reads isOn during the events sees
    // the new state.
    isOn_ = on;
    ShowState();
    if (grouped && on) g->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Invoke(isOn_);
}

void UIToggle::ShowState() {
    if (Graphic* g = graphic.Get()) g->SetEnabled(isOn_);
}

void UIToggle::SetGroup(UIToggleGroup* g) {
    if (UIToggleGroup* old = group_.Get()) old->Unregister(this);
    group_ = g;
    if (g) {
        g->Register(this);
        // A toggle that arrives on wins: the ones already on in the group turn off and report it.
        if (isOn_ && g->isActiveAndEnabled()) g->NotifyToggleOn(this, true);
    }
}

void UIToggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn_);
}

void UIToggle::OnCreate() {
    // A group set through the fields (scene data, copies) learns of the toggle here.
    if (UIToggleGroup* g = group_.Get()) g->Register(this);
    ShowState();
}

void UIToggle::OnDestroyed() {
    if (UIToggleGroup* g = group_.Get()) g->Unregister(this);
}

void UIToggle::Fields(FieldVisitor& v) {
    UISelectable::Fields(v);
    v("isOn", isOn_);
    v("graphic", graphic);
    v("group", group_);
}

// ---- UIToggleGroup

void UIToggleGroup::Register(UIToggle* toggle) {
    // SetGroup and OnCreate may both register the same toggle, so a repeat is ignored.
    for (const Ref<UIToggle>& t : toggles_)
        if (t == toggle) return;
    toggles_.emplace_back(toggle);
}

void UIToggleGroup::Unregister(UIToggle* toggle) {
    // References that have gone null are swept out along with the toggle.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [toggle](const Ref<UIToggle>& t) { return !t || t == toggle; }),
                   toggles_.end());
}

bool UIToggleGroup::AnyTogglesOn() const { return !ActiveToggles().empty(); }

// Looks at isOn alone, so a disabled toggle that is on still counts, also when Set looks for
// another one on.
std::vector<UIToggle*> UIToggleGroup::ActiveToggles() const {
    std::vector<UIToggle*> out;
    for (const Ref<UIToggle>& t : toggles_)
        if (t && t->isOn()) out.push_back(t.Get());
    return out;
}

void UIToggleGroup::NotifyToggleOn(UIToggle* toggle, bool notify) {
    // Over a copy: a handler may move toggles between groups.
    std::vector<Ref<UIToggle>> toggles = toggles_;
    for (const Ref<UIToggle>& t : toggles) {
        // Checked at each step, since an earlier handler may have destroyed a toggle or turned it
        // off.
        if (!t || t == toggle || !t->isOn()) continue;
        t->isOn_ = false;
        t->ShowState();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void UIToggleGroup::SetAllTogglesOff(bool notify) {
    std::vector<Ref<UIToggle>> toggles = toggles_;
    for (const Ref<UIToggle>& t : toggles) {
        if (!t || !t->isOn()) continue;
        // Written directly because Set would refuse to turn off the last toggle of an enabled
        // group without allowSwitchOff.
        t->isOn_ = false;
        t->ShowState();
        if (notify) t->onValueChanged.Invoke(false);
    }
}

void UIToggleGroup::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("allowSwitchOff", allowSwitchOff);
}

}  // namespace engine
