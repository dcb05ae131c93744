/*
 * Registers both components and switches outlines off on contact.
 */
#include "game/play/OutlineRemover.h"

#include "engine/physics/Collider.h"

ENGINE_REGISTER(MeshOutline, engine::Component);
ENGINE_REGISTER(OutlineRemover, engine::Component);

void MeshOutline::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("outlineColor", outlineColor);
    v("outlineWidth", outlineWidth);
}

void OutlineRemover::OnTriggerContact(engine::Collider& other) {
    // Disabling keeps the component and its frame count; other objects are left alone.
    if (auto* outline = other.GetComponent<MeshOutline>()) outline->SetEnabled(false);
}
