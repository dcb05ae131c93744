/*
 * Compares the type that `lego` resolves to with the copy remembered in `spawnedObject`, and
 * replaces that copy when they differ. Clearing runs before copying, so a new copy is already
 * recorded as the shown one when the next clearing looks at the children.
 */
#include "game/content/LegoMountSpawner.h"

#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

ENGINE_REGISTER(LegoMountSpawner, engine::Component);

void LegoMountSpawner::OnFrame() {
    engine::Transform* mount = transform();
    const engine::SceneObject* shown = spawnedObject ? spawnedObject->sceneObject() : nullptr;
    // Destruction waits for the end of the frame, so the walk over the children stays whole.
    for (std::size_t i = 0; i < mount->childCount(); ++i) {
        engine::SceneObject* child = mount->GetChild(i)->sceneObject();
        if (child != shown) engine::Destroy(child);
    }

    GenericObject* wanted = lego.data();
    // Types are compared, not pointers: the copy is never the template itself.
    if (!wanted || (spawnedObject && spawnedObject->type == wanted->type)) return;
    GenericObject* copy = engine::Instantiate(wanted);
    if (!copy) return;
    spawnedObject = copy;
    copy->Move(mount);
}

void LegoMountSpawner::Fields(engine::FieldVisitor& v) {
    v("lego", lego);
    v("spawnedObject", spawnedObject);
}
