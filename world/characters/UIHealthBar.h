#pragma once
// UIHealthBar: a bar in the world or on screen bound to one health module: a slider for the
// fill, labels for health and maximum (whole numbers in the current culture), and optionally
// hidden when its module dies.
//
// Binding: FIND_IN_PARENT binds at start to the first Damageable above the bar (its own object
// included); SET_MANUALLY binds at creation to the module set in the scene; SET_BY_CODE binds
// only through SetHealth. Destroying the bar unbinds it.

#include <cstdint>
#include <span>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "framework/persistence/Damageable.h"

namespace engine {
class UISlider;
class UIText;
}  // namespace engine

class UIHealthBar : public engine::Component {
public:
    enum class HealthMode : std::int32_t { FIND_IN_PARENT = 0, SET_MANUALLY = 1, SET_BY_CODE = 2 };

    HealthMode mode = HealthMode::FIND_IN_PARENT;
    bool hideWhenDead = false;
    // The module set in the scene (SET_MANUALLY), or found above the bar (FIND_IN_PARENT).
    engine::Ref<Tavik::Core::Damageable> health;
    engine::Ref<engine::UISlider> slider;
    engine::Ref<engine::UIText> healthNumber;
    engine::Ref<engine::UIText> maxHealthNumber;
    // The module the bar follows.
    engine::Ref<Tavik::Core::Damageable> damageable;

    void Fields(engine::FieldVisitor& v) override;

    // Unbinds from the previous module, binds to this one (none unbinds only), then refreshes.
    void SetHealth(Tavik::Core::Damageable* module);
    // Labels and slider from the bound module; what the bar lacks is skipped.
    void Refresh();
    // Hides the bar's object when hideWhenDead.
    void OnDeath();

    void OnCreate() override;
    void OnStart() override;
    void OnDestroyed() override;

private:
    void Unbind();

    engine::Subscription refreshSubscription_;
    engine::Subscription deathSubscription_;
};

std::span<const engine::EnumEntry> EnumNamesOf(UIHealthBar::HealthMode);
