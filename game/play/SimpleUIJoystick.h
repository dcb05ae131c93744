#pragma once
// SimpleUIJoystick: the floating joystick that steers the hole. Wherever the player presses
// outside the interface the pad appears under the finger; dragging away from that point gives
// a direction and a strength, each axis in [-1, 1], full at a quarter of the pad's width.
// The joystick-driven player reads the vector every frame and the menu starts a round when
// it sees the joystick pressed.
//
// Main thread only.

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/ui/RectTransform.h"
#include "engine/scene/Objects.h"
#include "world/characters/JoystickSource.h"

// The joystick singleton: the one placed in the scene, announced at its creation (else the
// first active one found).
class SimpleUIJoystick : public Tavik::Core::JoystickSource {
public:
    static SimpleUIJoystick* instance() {
        if (!instance_) instance_ = engine::FindObjectOfType<SimpleUIJoystick>();
        return instance_.Get();
    }

    bool useUI = true;
    engine::Ref<engine::RectTransform> root;
    engine::Ref<engine::RectTransform> area;
    engine::Ref<engine::RectTransform> handle;
    engine::Event<> onBeginMovement;
    engine::Event<> onEndMovement;
    engine::Vector3 dt;
    engine::Vector3 mouseDownPos;
    bool mouseDown = false;

    SimpleUIJoystick();

    engine::Vector2 joystickPosition() const override { return {dt.x, dt.y}; }
    bool isActive() const { return mouseDown; }

    void OnCreate() override { instance_ = this; }
    void OnStart() override;
    void OnEnabled() override { mouseDown = false; }
    void OnDisabled() override;
    void OnFrame() override;
    void MoveHandle();

    void Fields(engine::FieldVisitor& v) override;

private:
    static inline engine::Ref<SimpleUIJoystick> instance_;
    void ShowArea(bool shown);
    float rootWidth() const;
};
