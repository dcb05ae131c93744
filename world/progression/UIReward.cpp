/*
 * Turns one reward into an icon, a kind text and an amount text. Refresh gathers the three values
 * in locals by reward type, then writes them to the views that are bound, so a value left empty
 * clears what an earlier reward showed.
 */
#include "world/progression/UIReward.h"

#include <string>

#include "engine/types/Types.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/data/CurrencyUtil.h"
#include "world/progression/BaseReward.h"

ENGINE_REGISTER(UIReward, engine::Component);

void UIReward::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("moneyIcon", moneyIcon);
    v("lootIcon", lootIcon);
    v("lootType", lootType);
    v("lootAmount", lootAmount);
}

void UIReward::Refresh(BaseReward& reward) {
    std::shared_ptr<engine::Sprite> icon;
    std::string kind;
    std::string amount;
    switch (reward.type) {
        case BaseReward::Type::CURRENCY: {
            const Currency* data = reward.currency.data();
            if (data) {
                icon = data->icon;
                kind = data->pluralName;
            }
            // Outside the null check: a currency without a data entry loses its icon and name but
            // still shows an amount.
            amount = reward.currency.Format(reward.amount);
            break;
        }
        case BaseReward::Type::RESOURCES: {
            const Resource* data = reward.resource.data();
            if (data) {
                icon = data->icon;
                kind = data->name;
            }
            amount = CurrencyUtil::Format(reward.amount, 0, "");
            break;
        }
        case BaseReward::Type::COSMETIC: {
            const CosmeticItem* data = reward.cosmetic.data();
            if (data) {
                icon = data->icon;
                kind = data->name;
            }
            // No amount is set, so the amount text is blanked below.
            break;
        }
        case BaseReward::Type::NONE:
            // Leaves before the writes, so the views keep their previous content.
            return;
    }
    if (engine::UIImage* image = lootIcon.Get()) image->sprite = icon;
    if (engine::UIText* text = lootType.Get()) text->text = kind;
    if (engine::UIText* text = lootAmount.Get()) text->text = amount;
}
