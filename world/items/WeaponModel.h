#pragma once
// WeaponModel: the component on a weapon's model; tracers start at its muzzle point.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

class WeaponModel : public engine::Component {
public:
    engine::Ref<engine::Transform> muzzlePoint;

    void Fields(engine::FieldVisitor& v) override;
};
