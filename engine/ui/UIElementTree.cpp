/*
 * Keeps a tree of interface elements that can be searched, clicked and loaded from JSON layout
 * documents. Parents own their children and children point back up, so queries run downwards while
 * visibility, enabled state and the panel are found by climbing. Loading checks the document's
 * outer shape before it clears the old tree, then builds each node through the registered type
 * factories, so custom types must be registered first. Pointers to elements last only as long as
 * their place in the tree.
 */
#include "engine/ui/UIElementTree.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/log/Debug.h"
#include "engine/resources/Files.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::UIElementTree, engine::Component);

namespace engine {

std::span<const EnumEntry> EnumNamesOf(PickingMode) {
    // Static storage, so the returned span stays valid after the call.
    static constexpr EnumEntry names[] = {{"Position", 0}, {"Ignore", 1}};
    return names;
}

UIElement::UIElement(std::string typeName_, std::string name_, std::string text_)
    : typeName(std::move(typeName_)), name(std::move(name_)), text(std::move(text_)) {}

void UIElement::AddToClassList(std::string_view styleClass) {
    // Empty names and repeats are ignored, so a class added here is held once.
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
    // Taken before the move, which leaves `child` empty.
    UIElement* raw = child.get();
    raw->parent_ = this;
    children_.push_back(std::move(child));
    return raw;
}

bool UIElement::Remove(UIElement* child) {
    // Searches direct children only; a deeper descendant is not found and gives false.
    auto it = std::find_if(children_.begin(), children_.end(),
                           [child](const std::unique_ptr<UIElement>& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    // Destroys the child and its whole subtree, so pointers into it must not be used afterwards.
    children_.erase(it);
    return true;
}

void UIElement::Clear() { children_.clear(); }

template <class Pred>
void UIElement::Collect(std::vector<UIElement*>& out, Pred&& pred, bool firstOnly) {
    // The element itself is tested before its children, so a query can return the element it was
    // called on, and results come in document order.
    if (pred(*this)) {
        out.push_back(this);
        if (firstOnly) return;
    }
    for (const auto& c : children_) {
        c->Collect(out, pred, firstOnly);
        // Stops at the first match anywhere below. This relies on `out` being empty when the
        // search starts.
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

// Compares the whole text exactly and returns the first match depth first, or null.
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
    // Starts at the element itself: one hidden ancestor is enough to hide everything beneath it.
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
    // The picking mode is read from this element alone, whereas being shown and being enabled
    // depend on its ancestors too.
    if (pickingMode == PickingMode::Ignore || !isShown() || !enabledInHierarchy()) return false;
    onClick_.Invoke();
    // True means the click was accepted, whether or not a callback was registered.
    return true;
}

void UIElement::SetLayout(Rect rect) {
    // An unchanged rect raises no event, so setting the same layout repeatedly does not wake the
    // listeners.
    if (rect == layout_) return;
    const Rect old = layout_;
    // Stored before the event, so a listener that reads the layout sees the new rect, and one that
    // sets the same rect again returns at once.
    layout_ = rect;
    GeometryChanged.Invoke(old, rect);
}

UIElementTree* UIElement::panel() const {
    const UIElement* e = this;
    while (e->parent_) e = e->parent_;
    // Only the topmost element's panel counts, so a subtree gains or loses its panel as it is
    // attached or detached.
    return e->panel_;
}

// ---- element types ------------------------------------------------------------------------

namespace {

std::map<std::string, UIElementTypes::Factory, std::less<>>& TypeFactories() {
    // Built on first use, so types can register during static initialisation in whatever order
    // that runs. The transparent comparison allows lookups by string_view without making a string.
    static std::map<std::string, UIElementTypes::Factory, std::less<>> factories;
    return factories;
}

}  // namespace

void UIElementTypes::Register(std::string typeName, Factory factory) {
    // Registering a name again replaces its earlier factory.
    TypeFactories()[std::move(typeName)] = std::move(factory);
}

bool UIElementTypes::IsRegistered(std::string_view typeName) {
    return typeName == "VisualElement" || TypeFactories().contains(typeName);
}

std::unique_ptr<UIElement> UIElementTypes::Create(std::string_view typeName) {
    // Answered before the map is searched, so a factory registered under this name is not used.
    if (typeName == "VisualElement") return std::make_unique<UIElement>();
    auto found = TypeFactories().find(typeName);
    if (found == TypeFactories().end()) return nullptr;
    auto element = found->second();
    // Overwrites what the factory set, so QueryByType finds the element under its registered name.
    // A factory that returns null looks like an unknown type to the caller.
    if (element) element->typeName = std::string(typeName);
    return element;
}

// ---- panel ----------------------------------------------------------------------------------

Vector2 UIElementTree::ScreenToPanel(Vector2 screenPoint) const {
    // A scale that is zero, negative, NaN or infinite counts as 1. At scale 2 the screen point
    // (300, 100) becomes (150, 50).
    const float s = scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
    return screenPoint / s;
}

Result<Vector2> UIElementTree::ScreenToPanel(const UIElement& element, Vector2 screenPoint) {
    UIElementTree* tree = element.panel();
    if (!tree) return Result<Vector2>::Fail("The element \"" + element.name + "\" is not on a panel.");
    return tree->ScreenToPanel(screenPoint);
}

// ---- layout documents -----------------------------------------------------------------------

namespace {

// One element of a document and its subtree. Problems are logged with the element's path.
std::unique_ptr<UIElement> BuildElement(const JsonNode& node, const std::string& path) {
    // Null tells the caller to leave this one out; its siblings are still built.
    if (!node.is_object()) {
        Debug::LogError("Layout document " + path + ": an element is not an object and is skipped");
        return nullptr;
    }
    // Also stands when "type" is present but is not a string.
    std::string type = "VisualElement";
    if (node.contains("type") && node["type"].is_string()) type = node["type"].get<std::string>();
    std::unique_ptr<UIElement> element = UIElementTypes::Create(type);
    if (!element) {
        Debug::LogError("Layout document " + path + ": unknown element type \"" + type + "\", loaded as a VisualElement");
        // A plain element takes its place so that the name, style and children below it still
        // load.
        element = std::make_unique<UIElement>();
    }
    auto text = [&](const char* key, std::string& out) {
        // A missing or non-string value leaves `out` alone, so text set by the type's factory
        // survives.
        if (node.contains(key) && node[key].is_string()) out = node[key].get<std::string>();
    };
    text("name", element->name);
    text("text", element->text);
    // The path for messages about this element's styles and its children: an unnamed Button inside
    // "menu" reads origin/menu/Button.
    const std::string here = path + "/" + (element->name.empty() ? type : element->name);
    if (node.contains("classes") && node["classes"].is_array()) {
        for (const auto& c : node["classes"]) {
            if (c.is_string()) element->AddToClassList(c.get<std::string>());
        }
    }
    if (node.contains("pickingMode") && node["pickingMode"].is_string()) {
        // Any string other than "Ignore" selects Position.
        element->pickingMode = node["pickingMode"] == "Ignore" ? PickingMode::Ignore : PickingMode::Position;
    }
    if (node.contains("style") && node["style"].is_object()) {
        const JsonNode& style = node["style"];
        auto number = [&](const char* key, float& out) {
            // An absent key keeps the element's value silently; one that is present but not a
            // finite number keeps it too, and is logged.
            if (!style.contains(key)) return;
            if (style[key].is_number() && std::isfinite(style[key].get<double>())) {
                out = style[key].get<float>();
            } else {
                Debug::LogError("Layout document " + here + ": style \"" + key + "\" is not a number");
            }
        };
        number("width", element->style.width);
        number("height", element->style.height);
        number("marginLeft", element->style.marginLeft);
        number("marginRight", element->style.marginRight);
        number("marginTop", element->style.marginTop);
        number("marginBottom", element->style.marginBottom);
        number("flexGrow", element->style.flexGrow);
        number("flexShrink", element->style.flexShrink);
        if (style.contains("display") && style["display"].is_boolean()) element->style.display = style["display"];
        if (style.contains("visible") && style["visible"].is_boolean()) element->style.visible = style["visible"];
    }
    if (node.contains("children") && node["children"].is_array()) {
        for (const auto& child : node["children"]) {
            // The recursion goes no deeper than the document, whose nesting the parser has already
            // limited.
            if (auto built = BuildElement(child, here)) element->Add(std::move(built));
        }
    }
    return element;
}

}  // namespace

Result<void> UIElementTree::LoadDocument(const std::filesystem::path& file) {
    // The same size limit is applied to the file here and to the text when it is parsed.
    auto text = Files::ReadText(file, kMaxDocumentBytes);
    if (!text) return Result<void>::Fail("The layout document cannot be read: " + text.error());
    return LoadDocumentText(*text, PathToUtf8(file));
}

Result<void> UIElementTree::LoadDocumentText(std::string_view text, std::string_view origin) {
    auto parsed = Json::Parse(text, JsonLimits{kMaxDocumentBytes, kMaxDocumentDepth});
    if (!parsed) return Result<void>::Fail("The layout document " + std::string(origin) + " is not valid: " + parsed.error());
    const JsonNode& root = parsed.value();
    if (!root.is_object() || !root.contains("elements") || !root["elements"].is_array()) {
        return Result<void>::Fail("The layout document " + std::string(origin) + " has no \"elements\" list.");
    }
    // Reached only after the text has parsed and has its list, so a failed load leaves the old
    // tree in place. From here on, pointers to the earlier elements are dead.
    root_->Clear();
    for (const auto& node : root["elements"]) {
        if (auto built = BuildElement(node, std::string(origin))) root_->Add(std::move(built));
    }
    // Elements that were skipped or replaced are logged but do not make the load fail.
    return Result<void>::Ok();
}

bool UIElementTree::ClickLabel(std::string_view label) const {
    if (!isActiveAndEnabled()) return false;
    // Only the first element with this label is tried: if it refuses the click, a later one with
    // the same text is not.
    UIElement* e = root_->QueryByLabel(label);
    return e && e->Click();
}

}  // namespace engine
