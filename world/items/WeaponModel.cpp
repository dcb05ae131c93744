/*
 * Registers the model component and hands its muzzle point to the field visitor after the base
 * fields.
 */
#include "world/items/WeaponModel.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(WeaponModel, engine::Component);

void WeaponModel::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("muzzlePoint", muzzlePoint);
}
