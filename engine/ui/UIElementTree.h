#pragma once
// A small retained-mode interface: a tree of elements with a type name, a name, style classes,
// a label text, a few style values and click callbacks. There is no layout engine behind it;
// code builds and queries the tree (by class, label, name or type) and a test clicks an
// element, which runs its callbacks when the element is shown, enabled and pickable. Whoever
// lays elements out gives them their rectangle (SetLayout), which raises GeometryChanged.
//
// UIElementTree is the component that owns one tree on a scene object: the panel, with its
// reference dots per inch and its scale from screen pixels to panel units.
//
// Layout documents are JSON files that a tree loads into its root:
//     {"elements": [
//       {"type": "SafeArea", "name": "frame", "classes": ["icon"], "text": "",
//        "pickingMode": "Ignore",
//        "style": {"width": 40, "height": 40, "flexGrow": 1, "flexShrink": 1,
//                  "marginLeft": 0, "marginRight": 0, "marginTop": 0, "marginBottom": 0,
//                  "display": true, "visible": true},
//        "children": [ ...elements... ]}]}
// Every member is optional. "type" names a registered element type (UIElementTypes; the
// plain "VisualElement" when absent); an unknown type is logged and loads as a plain element,
// and so does every other problem in one element: the rest of the document still loads.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Result.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/serialization/Json.h"

namespace engine {

class Texture2D;
class UIElementTree;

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

    // ---- geometry
    // The rectangle the layout gave the element, in panel units (y down from the top).
    Rect layout() const { return layout_; }
    // Sets the rectangle; raises GeometryChanged (old, new) when it differs.
    void SetLayout(Rect rect);
    Event<Rect, Rect> GeometryChanged;
    // The tree whose panel holds the element; none for an element outside every tree.
    UIElementTree* panel() const;

private:
    friend class UIElementTree;
    template <class Pred>
    void Collect(std::vector<UIElement*>& out, Pred&& pred, bool firstOnly);

    std::vector<std::string> classes_;
    std::vector<std::unique_ptr<UIElement>> children_;
    UIElement* parent_ = nullptr;
    UIElementTree* panel_ = nullptr;  // set on a tree's root only
    Rect layout_;
    Event<> onClick_;
};

// The element types layout documents can name. "VisualElement" is always there; other types
// register a factory once (ENGINE_REGISTER_UI_ELEMENT from their source file).
class UIElementTypes {
public:
    using Factory = std::function<std::unique_ptr<UIElement>()>;
    static void Register(std::string typeName, Factory factory);
    static bool IsRegistered(std::string_view typeName);
    // A new element of the type; none for an unknown type.
    static std::unique_ptr<UIElement> Create(std::string_view typeName);
};

namespace detail {
struct UIElementTypeRegistration {
    UIElementTypeRegistration(std::string typeName, UIElementTypes::Factory factory) {
        UIElementTypes::Register(std::move(typeName), std::move(factory));
    }
};
}  // namespace detail

#define ENGINE_UI_CONCAT_INNER(a, b) a##b
#define ENGINE_UI_CONCAT(a, b) ENGINE_UI_CONCAT_INNER(a, b)
// Registers a UIElement subclass under a type name; the class is made with its default
// constructor.
#define ENGINE_REGISTER_UI_ELEMENT(Type, typeName)                                                        \
    static const ::engine::detail::UIElementTypeRegistration ENGINE_UI_CONCAT(engineUiElementType_, __LINE__) { \
        typeName, [] { return std::unique_ptr<::engine::UIElement>(std::make_unique<Type>()); }                 \
    }

class UIElementTree : public Component {
public:
    static constexpr float kDefaultReferenceDpi = 96.0f;
    // The largest layout document read (bytes) and its deepest nesting.
    static constexpr std::size_t kMaxDocumentBytes = 1024u * 1024u;
    static constexpr int kMaxDocumentDepth = 64;

    UIElementTree() : root_(std::make_unique<UIElement>("VisualElement", "root")) { root_->panel_ = this; }

    UIElement& root() const { return *root_; }

    // The dots per inch the panel's units are laid out for.
    float referenceDpi = kDefaultReferenceDpi;
    // Screen pixels per panel unit (positive).
    float scale = 1.0f;

    // A point in screen pixels (y down from the top) in this panel's units.
    Vector2 ScreenToPanel(Vector2 screenPoint) const;
    // The same through the panel that holds `element`; an error for an element outside every
    // tree, which has no panel to convert through.
    static Result<Vector2> ScreenToPanel(const UIElement& element, Vector2 screenPoint);

    // Replaces the root's children with the document's elements. Fails, changing nothing, when
    // the file cannot be read or is not a layout document; problems inside single elements are
    // logged and loading goes on.
    Result<void> LoadDocument(const std::filesystem::path& file);
    Result<void> LoadDocumentText(std::string_view text, std::string_view origin);

    std::vector<UIElement*> QueryByClass(std::string_view styleClass) const { return root_->QueryByClass(styleClass); }
    UIElement* QueryByLabel(std::string_view label) const { return root_->QueryByLabel(label); }
    // Clicks the first element with this label; false when there is none or it cannot be clicked.
    bool ClickLabel(std::string_view label) const;

private:
    std::unique_ptr<UIElement> root_;
};

}  // namespace engine
