#pragma once
// UIResourceInventoryDisplay: the on-screen list of a resource inventory, one row per
// displayed resource, with an optional label of the displayed total against the limit and
// optional target amounts (countdown rows). It reads the displayed book, so it follows the
// flying units one by one.
//
// The rows are rebuilt only when the set of displayed quantities differs from the rows held;
// otherwise they are refreshed. Without targets a resource at 0 gets no row at a rebuild, while
// a row whose amount drops to 0 stays until the next rebuild. The list follows one inventory
// at a time: a new SetInventory lets go of the previous one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/scene/Component.h"
#include "framework/data/EntityResourceInventory.h"
#include "framework/data/Resource.h"

class GameCharacter;

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class UIResourceInventoryDisplayItem : public engine::Component {
public:
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> amount;

    void Fields(engine::FieldVisitor& v) override;
    // The resource's icon and "x " followed by the amount.
    virtual void Refresh(const ResourceQuantity& content, const ResourceQuantity* target = nullptr);
};

class UIResourceInventoryDisplayCountdownItem : public UIResourceInventoryDisplayItem {
public:
    engine::Ref<engine::UIImage> background;
    engine::Color backgroundColorIncomplete = engine::Color::white();
    engine::Color backgroundColorComplete = engine::Color::white();
    engine::Ref<engine::UIText> targetAmount;

    void Fields(engine::FieldVisitor& v) override;
    // min(target, amount) against the target, the background coloured by completion; without
    // a target the amount alone, with one warning.
    void Refresh(const ResourceQuantity& content, const ResourceQuantity* target = nullptr) override;

private:
    bool warnedNoTarget_ = false;
};

class UIResourceInventoryDisplay : public engine::Component {
public:
    enum class MaxItemsDisplayMode : std::int32_t { NONE = 0, PREFIX_MAX_SUFFIX = 1, CURRENT_AND_MAX = 2 };

    // The last one created.
    static inline engine::Ref<UIResourceInventoryDisplay> instance;

    engine::Ref<UIResourceInventoryDisplayItem> listItem;
    MaxItemsDisplayMode maxItemsDisplayMode = MaxItemsDisplayMode::CURRENT_AND_MAX;
    std::string maxItemsPrefix;
    std::string maxItemsSuffix = " MAX";
    std::string maxItemsSeparator = "/";
    engine::Ref<engine::UIText> maxItemsDisplay;
    engine::Ref<GameCharacter> connectedCharacter;
    engine::Ref<EntityResourceInventory> inventory;
    // One row per displayed quantity, in the order made.
    std::vector<std::pair<const ResourceQuantity*, engine::Ref<UIResourceInventoryDisplayItem>>> list;
    std::optional<std::vector<ResourceQuantity>> targetAmounts;

    void Fields(engine::FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    virtual void MakeListItem(const ResourceQuantity& content, const ResourceQuantity* target = nullptr);
    virtual void RebuildList();
    virtual void SetInventory(EntityResourceInventory* newInventory,
                              std::optional<std::vector<ResourceQuantity>> targets = std::nullopt);

private:
    // The target of the same resource object, or null.
    const ResourceQuantity* TargetFor(const ResourceQuantity& content) const;

    engine::Ref<EntityResourceInventory> followed_;
    engine::Subscription subscription_;
};

std::span<const engine::EnumEntry> EnumNamesOf(UIResourceInventoryDisplay::MaxItemsDisplayMode);
