#include "engine/ui/UIElementTree.h"

#include <algorithm>

#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIElementTree, engine::Component);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(PickingMode) {
    static constexpr EnumEntry names[] = {{"Position", 0}, {"Ignore", 1}};
    return names;
}

UIElement::UIElement(std::string typeName_, std::string name_, std::string text_)
    : typeName(std::move(typeName_)), name(std::move(name_)), text(std::move(text_)) {}

void UIElement::AddToClassList(std::string_view styleClass) {
    if (styleClass.empty() || ClassListContains(styleClass)) return;
    classes_.emplace_back(styleClass);
}

void UIElement::RemoveFromClassList(std::string_view styleClass) {
    classes_.erase(std::remove(classes_.begin(), classes_.end(), styleClass), classes_.end());
}

bool UIElement::ClassListContains(std::string_view styleClass) const {
    return std::find(classes_.begin(), classes_.end(), styleClass) != classes_.end();
}

UIElement* UIElement::Add(std::unique_ptr<UIElement> child) {
    if (!child) return nullptr;
    UIElement* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    return raw;
}

bool UIElement::Remove(UIElement* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<UIElement>& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    children_.erase(it);
    return true;
}

void UIElement::Clear() { children_.clear(); }

template <class Pred>
void UIElement::Collect(std::vector<UIElement*>& out, Pred&& pred, bool firstOnly) {
    if (pred(*this)) {
        out.push_back(this);
        if (firstOnly) return;
    }
    for (const auto& c : children_) {
        c->Collect(out, pred, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

std::vector<UIElement*> UIElement::QueryByClass(std::string_view styleClass) {
    std::vector<UIElement*> out;
    Collect(out, [&](const UIElement& e) { return e.ClassListContains(styleClass); }, false);
    return out;
}

std::vector<UIElement*> UIElement::QueryByType(std::string_view type) {
    std::vector<UIElement*> out;
    Collect(out, [&](const UIElement& e) { return e.typeName == type; }, false);
    return out;
}

UIElement* UIElement::QueryByLabel(std::string_view label) {
    std::vector<UIElement*> out;
    Collect(out, [&](const UIElement& e) { return e.text == label; }, true);
    return out.empty() ? nullptr : out.front();
}

UIElement* UIElement::QueryByName(std::string_view wanted) {
    std::vector<UIElement*> out;
    Collect(out, [&](const UIElement& e) { return e.name == wanted; }, true);
    return out.empty() ? nullptr : out.front();
}

Subscription UIElement::RegisterClickCallback(std::function<void()> callback) { return onClick_.Add(std::move(callback)); }

bool UIElement::UnregisterClickCallback(Subscription token) { return onClick_.Remove(token); }

bool UIElement::isShown() const {
    for (const UIElement* e = this; e; e = e->parent_)
        if (!e->style.display || !e->style.visible) return false;
    return true;
}

bool UIElement::enabledInHierarchy() const {
    for (const UIElement* e = this; e; e = e->parent_)
        if (!e->enabledSelf) return false;
    return true;
}

bool UIElement::Click() {
    if (pickingMode == PickingMode::Ignore || !isShown() || !enabledInHierarchy()) return false;
    onClick_.Invoke();
    return true;
}

bool UIElementTree::ClickLabel(std::string_view label) const {
    if (!isActiveAndEnabled()) return false;
    UIElement* e = root_->QueryByLabel(label);
    return e && e->Click();
}

}  // namespace engine
