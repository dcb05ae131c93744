#include "framework/persistence/EntityLevelXP.h"

#include <cmath>
#include <limits>

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Core::EntityLevelXP, Tavik::Core::EntityModule);

namespace Tavik::Core {

void EntityLevelXP::Fields(engine::FieldVisitor& v) {
    EntityModule::Fields(v);
    v("xp", xp);
    v("level", level);
}

double EntityLevelXP::xp2l() const {
    // Single precision on purpose: the level curve overflows to infinity at level 125, which
    // is what caps the level.
    const float need = std::ldexp(10.0f, level);
    return static_cast<double>(need);
}

bool EntityLevelXP::AddXP(double amt, bool surpressEvent) {
    const double total = xp + amt;
    const double need = xp2l();
    const bool levelled = total >= need;
    if (levelled) {
        // A saved level near the top of the range can never level up (its need is infinite),
        // so the increment cannot overflow; the guard keeps that true for any caller.
        if (level < std::numeric_limits<std::int32_t>::max()) level += 1;
        onLevelUp.Invoke();
        xp = 0;
    } else {
        xp = total;
    }
    SaveOwner();
    if (!surpressEvent) onXPChanged.Invoke();
    return levelled;
}

void EntityLevelXP::SetXP(double amt, bool surpressEvent) {
    xp = amt;
    SaveOwner();
    if (!surpressEvent) onXPChanged.Invoke();
}

engine::JsonNode EntityLevelXP::SerializeJSON() {
    engine::JsonNode node = engine::JsonNode::object();
    node["level"] = level;
    node["xp"] = xp;
    return node;
}

void EntityLevelXP::DeserializeJSON(const engine::JsonNode& data) {
    if (!data.is_object()) return;
    // Saved values are outside input: only numbers are taken, and a level beyond the integer
    // range saturates instead of wrapping.
    if (auto it = data.find("level"); it != data.end() && it->is_number()) {
        if (it->is_number_integer()) {
            level = engine::detail::SaturateFromInt<std::int32_t>(
                it->is_number_unsigned() ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                               it->get<std::uint64_t>(),
                                               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())))
                                         : it->get<std::int64_t>());
        } else {
            level = engine::detail::SaturateFromDouble<std::int32_t>(std::trunc(it->get<double>()));
        }
    }
    if (auto it = data.find("xp"); it != data.end() && it->is_number()) xp = it->get<double>();
}

}  // namespace Tavik::Core
