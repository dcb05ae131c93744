#pragma once
// Camera: a view of the scene: projection (perspective by field of view, or orthographic by
// half-height), clip planes, viewport, clear colour, culling mask and an optional render target.
//
// Sections:
//   1. Settings
//   2. Size and aspect
//   3. Conversions between world, viewport and screen
//   4. Rendering
//   5. Finding cameras
//
// Conventions: the camera looks along its transform's forward (+z), with its up as screen up.
// Viewport coordinates run 0..1 over the camera's rect, screen coordinates are pixels of the
// target (the render texture, else the Screen) from the bottom left; a point's z in both is its
// distance in front of the camera along forward (negative behind it, where x and y come out
// mirrored, as a projection gives them).
//
// Render() is a small software rasteriser, enough for icons, snapshots and tests: it draws the mesh
// renderers of the culling mask into the target texture with a depth buffer, each triangle in
// its material's "_Color" lit by a fixed light from the upper left behind the camera (flat
// Lambert with an ambient floor), back faces culled. Without a target it draws nothing. It is
// Capture() followed by DrawCameraView: the first reads the scene, the second only the
// captured view, so the pixels may be filled later and on another thread.

#include <memory>
#include <span>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Ray.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/CameraView.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/Component.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

std::span<const EnumEntry> EnumNamesOf(CameraClearFlags);

class Camera : public Component {
public:
    // ---- 1. Settings ----
    // Vertical, in degrees (kept within 0.001..179 when used).
    float fieldOfView = 60.0f;
    bool orthographic = false;
    // Half the view's height in world units.
    float orthographicSize = 5.0f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0.0f};
    // Skybox clears to backgroundColor too: there is no sky here.
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    // Bit n draws layer n.
    int cullingMask = -1;
    // Cameras with a lower depth draw first.
    float depth = 0.0f;
    // Normalised viewport rectangle on the target.
    Rect rect{0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<RenderTexture> targetTexture;

    // ---- 2. Size and aspect ----
    // The viewport in pixels of the target.
    Rect pixelRect() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // Width over height: the one set with SetAspect, else the viewport's.
    float aspect() const;
    void SetAspect(float aspect);
    void ResetAspect() { aspect_ = 0.0f; }

    // The usual matrix forms: camera space looks down -z, clip z in -1..1.
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;

    // ---- 3. Conversions ----
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;
    // z is the distance in front of the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // From the near plane, through the point (z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    Ray ScreenPointToRay(Vector2 screen) const { return ScreenPointToRay(Vector3(screen)); }
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ViewportPointToRay(Vector2 viewport) const { return ViewportPointToRay(Vector3(viewport)); }

    // ---- 4. Rendering ----
    // One frame into targetTexture (created when needed): clear, then every active, enabled
    // MeshRenderer / SkinnedMeshRenderer whose layer is in the culling mask.
    void Render();
    // What Render() would draw into a target of this size, as plain data (see CameraView).
    // Reads the scene and writes nothing but `view`, which keeps its capacity.
    void Capture(int targetWidth, int targetHeight, CameraView& view) const;

    // ---- 5. Finding cameras ----
    // The first enabled camera of an active object tagged "MainCamera" (creation order), or
    // null. Looked up again once the last one is destroyed, disabled or retagged.
    static Camera* main();
    // Every enabled camera of an active object, in creation order.
    static std::vector<Camera*> allCameras();

    void Fields(FieldVisitor& v) override;

private:
    struct Projection;
    Projection MakeProjection() const;
    Projection MakeProjection(float targetWidth, float targetHeight) const;
    Rect PixelRectFor(float targetWidth, float targetHeight) const;

    float aspect_ = 0.0f;
    // The corners of the mesh being captured, in world space; kept for the next capture.
    mutable std::vector<Vector3> captureVertices_;
};

}  // namespace engine
