#pragma once
// WheelUnlockable: one sector of the daily wheel. It says how rare it is, how far the wheel
// turns to bring it under the pointer, and what it pays: gems or money to the local player.
// A SKIN sector pays nothing (what such a prize would grant is not settled), so the wheel
// warns about one at start.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/types/Fields.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

class WheelUnlockable : public engine::Component {
public:
    enum class WheelRarity : std::int32_t { COMMON = 0, RARE = 1, VERY_RARE = 2, AMAZING = 3, NEAR_IMPOSSIBLE = 4 };
    enum class UnlockableType : std::int32_t { GEMS = 0, MONEY = 1, SKIN = 2 };

    WheelRarity wheelRarity = WheelRarity::COMMON;
    // The wheel's turn, in degrees, that brings this sector under the pointer.
    float targetZRot = 1.0f;
    engine::Ref<engine::UIText> quantity;
    engine::Ref<engine::UIImage> img;
    UnlockableType unlockableType = UnlockableType::GEMS;
    std::int32_t gemReward = 1;
    std::int32_t cashReward = 1;

    // The sector's picture (none for SKIN) and its number: the gems for GEMS, the cash for
    // every other type.
    void SetupUnlockable(std::shared_ptr<engine::Sprite> sprite);
    // Pays the prize to the local player; false when nothing was paid (no player, or SKIN).
    bool RedeemUnlockable();
    // "25 gems", "300 money", "skin (nothing)": what the prize is, for logs and reports.
    std::string PrizeText() const;

    static std::string_view RarityName(WheelRarity rarity);

    void Fields(engine::FieldVisitor& v) override;
};

std::span<const engine::EnumEntry> EnumNamesOf(WheelUnlockable::WheelRarity);
std::span<const engine::EnumEntry> EnumNamesOf(WheelUnlockable::UnlockableType);
