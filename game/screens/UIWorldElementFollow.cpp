/*
 * Detaches itself at creation and then, late in each frame, moves to the former parent's position
 * plus the saved offset; without a parent it stays put.
 */
#include "game/screens/UIWorldElementFollow.h"

ENGINE_REGISTER(UIWorldElementFollow, engine::Component);

void UIWorldElementFollow::OnCreate() {
    originalParent = transform()->parent();
    // Read before detaching, which changes the local position.
    originalOffset = transform()->localPosition();
    transform()->SetParent(nullptr, true);
}

void UIWorldElementFollow::OnLateFrame() {
    if (engine::Transform* parent = originalParent.Get()) transform()->SetPosition(parent->position() + originalOffset);
}

void UIWorldElementFollow::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("originalOffset", originalOffset);
}
