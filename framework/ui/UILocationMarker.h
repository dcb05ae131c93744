#pragma once
// Screen-space markers that follow a world target, pin to the screen border when the target
// is off-screen, and show the player's distance to it.
//
// Sections:
//   1. UILocationMarker (one marker)
//   2. UILocationMarkers (makes markers from a template)

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"

// ---- 1. UILocationMarker ----------------------------------------------------------------

class UILocationMarker : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    // The edge indicator, shown while the marker is pinned to the border.
    engine::Ref<engine::SceneObject> baseIcon;
    // Shown while the target is more than 8 units away.
    engine::Ref<engine::SceneObject> distanceMessage;
    engine::Ref<engine::UIText> message;
    engine::Ref<engine::UIText> distance;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIImage> background;
    // World units above the target that the marker points at.
    float heightOffset = 2.4f;
    // Screen pixels kept free at each border.
    float borderSize = 32.0f;
    engine::Ref<engine::Camera> cam;

    void Fields(engine::FieldVisitor& v) override;

    void OnStart() override;
    // Follows the target while both it and the local player exist.
    void OnFrame() override;

    void Refresh(engine::Transform* newTarget, const std::string& newMessage,
                 std::shared_ptr<engine::Sprite> newIcon = nullptr,
                 std::optional<engine::Color> backgroundColor = std::nullopt);
};

// ---- 2. UILocationMarkers ---------------------------------------------------------------

class UILocationMarkers : public engine::Component {
public:
    static inline engine::Ref<UILocationMarkers> instance;

    engine::Ref<UILocationMarker> templateMarker;

    void Fields(engine::FieldVisitor& v) override;

    // Becomes the instance and hides the template.
    void OnCreate() override;

    // A new active copy of the template under this object, refreshed with the arguments; null
    // without a template. Markers live until their owners destroy them.
    UILocationMarker* AddMarker(engine::Transform* markerTarget, const std::string& markerMessage,
                                std::shared_ptr<engine::Sprite> markerIcon = nullptr,
                                std::optional<engine::Color> backgroundColor = std::nullopt);
};
