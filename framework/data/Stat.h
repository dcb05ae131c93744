#pragma once
// Stat: a named kind of modifier (extra health, a speed boost), a data type identified by its
// `type`, the stat id. Also the records that name a stat: the roll ranges of crafting and the
// value pair.
//
// Sections:
//   1. Stat (with its stack type and roll records)
//   2. StatValue

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Ref.h"
#include "engine/render/Sprite.h"
#include "engine/types/Fields.h"
#include "framework/data/BaseScriptableType.h"

// ---- 1. Stat ----------------------------------------------------------------------------

class Stat : public Tavik::Core::BaseScriptableType {
public:
    // How a second value of this stat combines with the first inside one collection, when it
    // is added by stat (adding by id always adds).
    enum class StackType : std::int32_t { ADDITIVE = 0, MULTIPLICATIVE = 1 };

    // A crafting roll: a value drawn between the two bounds.
    struct MinMaxValue {
        engine::Ref<Stat> stat;
        double minValue = 0;
        double maxValue = 0;
        void Fields(engine::FieldVisitor& v);
    };

    // A roll with a rarity weight; the weight is authored data that no roll reads.
    struct MinMaxRarityValue {
        engine::Ref<Stat> stat;
        double minValue = 0;
        double maxValue = 0;
        float chance = 1;
        void Fields(engine::FieldVisitor& v);
    };

    std::shared_ptr<engine::Sprite> icon;
    // The display name. It hides the asset name of engine::Object on purpose: code that holds
    // a Stat means the name shown to the player; the asset name stays reachable through the
    // base class.
    std::string name;
    std::string description;
    std::string prefix = "+";
    std::string suffix = "%";
    StackType stackType = StackType::ADDITIVE;

    void Fields(engine::FieldVisitor& v) override;

    // prefix + value in the general number format of the current culture (not rounded) + suffix.
    std::string GetAffectString(double value) const;
};

std::span<const engine::EnumEntry> EnumNamesOf(Stat::StackType);

// ---- 2. StatValue -----------------------------------------------------------------------

struct StatValue {
    engine::Ref<Stat> stat;
    double value = 0;

    void Fields(engine::FieldVisitor& v);
};
