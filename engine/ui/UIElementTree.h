#pragma once
// A small retained-mode interface: a tree of elements with a type name, a name, style classes,
// a label text, a few style values and click callbacks. There is no layout engine behind it;
// code builds and queries the tree (by class, label, name or type) and a test clicks an
// element, which runs its callbacks when the element is shown, enabled and pickable.
//
// UIElementTree is the component that owns one tree on a scene object.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"

namespace engine {

class Texture2D;

enum class PickingMode { Position, Ignore };
std::span<const EnumEntry> EnumNamesOf(PickingMode);

struct UIElementStyle {
    // Pixels; negative: automatic.
    float width = -1.0f;
    float height = -1.0f;
    // display false takes the element out (with its subtree); visible false only hides it.
    bool display = true;
    bool visible = true;
    float marginLeft = 0.0f;
    float marginRight = 0.0f;
    float marginTop = 0.0f;
    float marginBottom = 0.0f;
    float flexGrow = 0.0f;
    float flexShrink = 1.0f;
    std::shared_ptr<Texture2D> backgroundImage;
};

class UIElement {
public:
    explicit UIElement(std::string typeName = "VisualElement", std::string name = {}, std::string text = {});
    virtual ~UIElement() = default;
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    std::string typeName;
    std::string name;
    // The label text (empty for elements without one).
    std::string text;
    UIElementStyle style;
    PickingMode pickingMode = PickingMode::Position;
    bool enabledSelf = true;

    // ---- classes
    void AddToClassList(std::string_view styleClass);
    void RemoveFromClassList(std::string_view styleClass);
    bool ClassListContains(std::string_view styleClass) const;
    const std::vector<std::string>& classList() const { return classes_; }

    // ---- tree
    UIElement* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    UIElement* GetChild(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    // Takes the element as the last child; returns it.
    UIElement* Add(std::unique_ptr<UIElement> child);
    template <class T = UIElement, class... Args>
    T* AddNew(Args&&... args) {
        auto child = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = child.get();
        Add(std::move(child));
        return raw;
    }
    // Removes (and frees) a direct child; false when it is not one.
    bool Remove(UIElement* child);
    void Clear();

    // ---- queries: this element and its descendants, depth first in tree order
    std::vector<UIElement*> QueryByClass(std::string_view styleClass);
    std::vector<UIElement*> QueryByType(std::string_view typeName);
    UIElement* QueryByLabel(std::string_view label);
    UIElement* QueryByName(std::string_view name);

    // ---- clicks
    Subscription RegisterClickCallback(std::function<void()> callback);
    bool UnregisterClickCallback(Subscription token);
    // Shown when it and every ancestor have display and visible set.
    bool isShown() const;
    bool enabledInHierarchy() const;
    // Runs the click callbacks when the element is shown, enabled and pickable; true when it did.
    bool Click();

private:
    template <class Pred>
    void Collect(std::vector<UIElement*>& out, Pred&& pred, bool firstOnly);

    std::vector<std::string> classes_;
    std::vector<std::unique_ptr<UIElement>> children_;
    UIElement* parent_ = nullptr;
    Event<> onClick_;
};

class UIElementTree : public Component {
public:
    UIElementTree() : root_(std::make_unique<UIElement>("VisualElement", "root")) {}

    UIElement& root() const { return *root_; }

    std::vector<UIElement*> QueryByClass(std::string_view styleClass) const { return root_->QueryByClass(styleClass); }
    UIElement* QueryByLabel(std::string_view label) const { return root_->QueryByLabel(label); }
    // Clicks the first element with this label; false when there is none or it cannot be clicked.
    bool ClickLabel(std::string_view label) const;

private:
    std::unique_ptr<UIElement> root_;
};

}  // namespace engine
