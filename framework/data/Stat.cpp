/*
 * Registers the stat type and presents the fields of stats and their value records to a visitor
 * under fixed names. The display names of the stack types and the text of a stat's effect are also
 * made here.
 */
#include "framework/data/Stat.h"

#include "engine/text/NumberText.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(Stat, Tavik::Core::BaseScriptableType);

std::span<const engine::EnumEntry> EnumNamesOf(Stat::StackType) {
    // These numbers must stay equal to the enum's own values.
    static constexpr engine::EnumEntry names[] = {{"ADDITIVE", 0}, {"MULTIPLICATIVE", 1}};
    return names;
}

void Stat::MinMaxValue::Fields(engine::FieldVisitor& v) {
    v("stat", stat);
    v("minValue", minValue);
    v("maxValue", maxValue);
}

void Stat::MinMaxRarityValue::Fields(engine::FieldVisitor& v) {
    v("stat", stat);
    v("minValue", minValue);
    v("maxValue", maxValue);
    v("chance", chance);
}

void Stat::Fields(engine::FieldVisitor& v) {
    BaseScriptableType::Fields(v);
    v("icon", icon);
    v("name", name);
    v("description", description);
    v("prefix", prefix);
    v("suffix", suffix);
    v("stackType", stackType);
}

// With the default prefix and suffix, 12 becomes "+12%".
std::string Stat::GetAffectString(double value) const { return prefix + engine::ToString(value) + suffix; }

void StatValue::Fields(engine::FieldVisitor& v) {
    v("stat", stat);
    v("value", value);
}
