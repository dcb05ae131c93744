/*
 * Keeps a list of rows in step with the displayed contents of one inventory. SetInventory
 * subscribes to the inventory's change event, and each event runs RebuildList, which updates the
 * limit label and then either refreshes the existing rows or destroys and remakes them from a
 * hidden template row. Rows are keyed by the address of the quantity they show, which is how a
 * change in the set is noticed. Optional targets are matched to quantities by resource and handed
 * to the row, which decides how to draw them.
 */
#include "world/interaction/UIResourceInventoryDisplay.h"

#include <algorithm>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyUtil.h"
#include "world/characters/GameCharacter.h"

ENGINE_REGISTER(UIResourceInventoryDisplayItem, engine::Component);
ENGINE_REGISTER(UIResourceInventoryDisplayCountdownItem, UIResourceInventoryDisplayItem);
ENGINE_REGISTER(UIResourceInventoryDisplay, engine::Component);

std::span<const engine::EnumEntry> EnumNamesOf(UIResourceInventoryDisplay::MaxItemsDisplayMode) {
    static constexpr engine::EnumEntry names[] = {{"NONE", 0}, {"PREFIX_MAX_SUFFIX", 1}, {"CURRENT_AND_MAX", 2}};
    return names;
}

namespace {

std::string Number(double value) { return CurrencyUtil::Format(value, 2, ""); }

void ShowIcon(engine::UIImage* icon, const ResourceQuantity& content) {
    if (!icon) return;
    ResourceReference kind = content.reference();
    // A reference that resolves to no resource leaves the sprite as it was.
    if (Resource* resource = kind.data()) icon->sprite = resource->icon;
}

void SetText(engine::UIText* label, std::string text) {
    if (label) label->text = std::move(text);
}

}  // namespace

// ---- Rows -------------------------------------------------------------------------------

void UIResourceInventoryDisplayItem::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("icon", icon);
    v("amount", amount);
}

void UIResourceInventoryDisplayItem::Refresh(const ResourceQuantity& content, const ResourceQuantity*) {
    ShowIcon(icon.Get(), content);
    SetText(amount.Get(), "x " + Number(content.amount()));
}

void UIResourceInventoryDisplayCountdownItem::Fields(engine::FieldVisitor& v) {
    UIResourceInventoryDisplayItem::Fields(v);
    v("background", background);
    v("backgroundColorIncomplete", backgroundColorIncomplete);
    v("backgroundColorComplete", backgroundColorComplete);
    v("targetAmount", targetAmount);
}

void UIResourceInventoryDisplayCountdownItem::Refresh(const ResourceQuantity& content,
                                                      const ResourceQuantity* target) {
    ShowIcon(icon.Get(), content);
    if (!target) {
        // The flag belongs to the row, so a row refreshed on every change warns once, while a
        // remade row can warn again.
        if (!warnedNoTarget_)
            engine::Debug::LogWarning("A countdown row of \"" + content.reference().type +
                                      "\" has no target and shows the amount alone");
        warnedNoTarget_ = true;
        SetText(amount.Get(), Number(content.amount()));
        SetText(targetAmount.Get(), "");
        return;
    }
    // With a target of 5, an amount of 3 shows 3 and the incomplete colour; an amount of 7 shows 5
    // and the complete colour. Reaching the target exactly counts as complete.
    if (engine::UIImage* back = background.Get())
        back->color = content.amount() >= target->amount() ? backgroundColorComplete : backgroundColorIncomplete;
    SetText(amount.Get(), Number(std::min(target->amount(), content.amount())));
    SetText(targetAmount.Get(), Number(target->amount()));
}

// ---- The list ---------------------------------------------------------------------------

void UIResourceInventoryDisplay::Fields(engine::FieldVisitor& v) {
    engine::Component::Fields(v);
    v("listItem", listItem);
    v("maxItemsDisplayMode", maxItemsDisplayMode);
    v("maxItemsPrefix", maxItemsPrefix);
    v("maxItemsSuffix", maxItemsSuffix);
    v("maxItemsSeparator", maxItemsSeparator);
    v("maxItemsDisplay", maxItemsDisplay);
    v("connectedCharacter", connectedCharacter);
}

void UIResourceInventoryDisplay::OnCreate() {
    instance = this;
    // The template stays in the scene only to be copied; MakeListItem activates each copy it
    // makes.
    if (UIResourceInventoryDisplayItem* row = listItem.Get()) row->sceneObject()->SetActive(false);
}

void UIResourceInventoryDisplay::OnStart() {
    // No targets are passed here, so with a connected character this replaces any inventory and
    // targets set before the start.
    if (GameCharacter* character = connectedCharacter.Get()) SetInventory(character->resourceInventory.Get());
}

void UIResourceInventoryDisplay::SetInventory(EntityResourceInventory* newInventory,
                                              std::optional<std::vector<ResourceQuantity>> targets) {
    // The inventory subscribed to is kept apart from the public field, which other code can
    // reassign, so the removal reaches the inventory that really holds the subscription. This must
    // come before the subscription is overwritten.
    if (EntityResourceInventory* previous = followed_.Get()) previous->onDisplayedContentsChanged.Remove(subscription_);
    followed_ = nullptr;
    subscription_ = {};
    inventory = newInventory;
    targetAmounts = std::move(targets);
    if (newInventory) {
        followed_ = newInventory;
        subscription_ = newInventory->onDisplayedContentsChanged.Add(this, [this] { RebuildList(); });
    }
    // Fills the list at once instead of waiting for the first change; with a null inventory this
    // still resets the label to zero counts.
    RebuildList();
}

const ResourceQuantity* UIResourceInventoryDisplay::TargetFor(const ResourceQuantity& content) const {
    if (!targetAmounts) return nullptr;
    ResourceReference kind = content.reference();
    const Resource* resource = kind.data();
    for (const ResourceQuantity& target : *targetAmounts) {
        ResourceReference wanted = target.reference();
        // Compares the resolved resource objects, not the references; if two targets name the same
        // resource, the first one wins.
        if (wanted.data() == resource) return &target;
    }
    return nullptr;
}

void UIResourceInventoryDisplay::MakeListItem(const ResourceQuantity& content, const ResourceQuantity* target) {
    UIResourceInventoryDisplayItem* templateRow = listItem.Get();
    if (!templateRow) return;
    engine::SceneObject* original = templateRow->sceneObject();
    // The copy goes under the template's own parent, so the rows appear where the template was
    // placed.
    engine::SceneObject* copy = engine::Instantiate(original, original->transform()->parent(), false);
    copy->SetActive(true);
    copy->transform()->SetLocalScale(engine::Vector3::one());
    auto* row = copy->GetComponent<UIResourceInventoryDisplayItem>();
    if (!row) return;
    // The list stores the address of the content, not a copy, so callers must pass a quantity that
    // the inventory owns and never a temporary.
    list.emplace_back(&content, row);
    row->Refresh(content, target);
}

void UIResourceInventoryDisplay::RebuildList() {
    EntityResourceInventory* shown = inventory.Get();
    if (engine::UIText* label = maxItemsDisplay.Get()) {
        const std::string limit = shown ? Number(shown->totalItemLimit()) : Number(0);
        if (maxItemsDisplayMode == MaxItemsDisplayMode::PREFIX_MAX_SUFFIX)
            label->text = maxItemsPrefix + limit + maxItemsSuffix;
        else
            label->text = Number(shown ? shown->totalDisplayedItems() : 0) + maxItemsSeparator + limit;
    }
    if (!shown) return;
    const auto& displayed = shown->displayedContents();
    // Rebuilt only when the quantities held and the quantities displayed differ as sets.
    bool differ = list.size() != displayed.size();
    // Sizes are equal here, so one missing key is enough to prove a difference. Keys are compared
    // as addresses and not read, because a quantity that has left the inventory may already be
    // destroyed. Without targets, a displayed quantity at 0 has no row: three quantities with one
    // at 0 give two rows, the sizes differ, and the list is rebuilt.
    for (const auto& [key, row] : list) {
        if (differ) break;
        differ = std::none_of(displayed.begin(), displayed.end(),
                              [key = key](const std::unique_ptr<ResourceQuantity>& q) { return q.get() == key; });
    }
    if (!differ) {
        // Each key was just found among the displayed quantities, so it can be read. Targets are
        // looked up again, which lets new targets reach existing rows.
        for (const auto& [key, row] : list)
            if (UIResourceInventoryDisplayItem* shownRow = row.Get()) shownRow->Refresh(*key, TargetFor(*key));
        return;
    }
    // A row may have been destroyed elsewhere, so each reference is tested before its scene object
    // is used.
    for (const auto& [key, row] : list)
        if (UIResourceInventoryDisplayItem* oldRow = row.Get()) engine::Destroy(oldRow->sceneObject());
    list.clear();
    for (const auto& quantity : displayed) {
        // With targets set, a quantity at 0 still gets a row, so a countdown can begin at 0 of 5.
        // A resource that has no target among them gets a row too, with a null target.
        if (targetAmounts) MakeListItem(*quantity, TargetFor(*quantity));
        else if (quantity->amount() > 0) MakeListItem(*quantity, nullptr);
    }
}
