#pragma once
// UIReward: the view of one reward: its icon, its kind and its amount.

#include <memory>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"

namespace engine {
class UIImage;
class UIText;
}  // namespace engine

class BaseReward;

class UIReward : public engine::Component {
public:
    // Not read by code.
    std::shared_ptr<engine::Sprite> moneyIcon;
    engine::Ref<engine::UIImage> lootIcon;
    engine::Ref<engine::UIText> lootType;
    engine::Ref<engine::UIText> lootAmount;

    void Fields(engine::FieldVisitor& v) override;

    // CURRENCY: the currency's icon, plural name and formatted amount; RESOURCES: the
    // resource's icon, name and short amount; COSMETIC: the item's icon and name; NONE: nothing.
    virtual void Refresh(BaseReward& reward);
};
