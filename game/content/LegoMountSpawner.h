#pragma once
// LegoMountSpawner: a display mount that keeps one copy of a chosen object type standing on
// it. Every frame it clears the mount of anything else and, when the chosen type differs from
// the copy shown (or nothing is shown yet), makes a new copy; the one it replaced goes with the
// next frame's clearing. A reference that names no type leaves the shown copy as it is.
//
// Main thread only.

#include "engine/core/Ref.h"
#include "engine/scene/Component.h"
#include "game/play/GenericObject.h"

class LegoMountSpawner : public engine::Component {
public:
    GenericObjectReference lego;
    engine::Ref<GenericObject> spawnedObject;

    void OnFrame() override;

    void Fields(engine::FieldVisitor& v) override;
};
