/*
 * Turns a camera's settings and transform into world, viewport and screen conversions, and into
 * lists of shaded triangles for a software rasteriser. Conversions to or from world space and
 * Capture work from a Projection, a snapshot built on each call with unusable settings replaced,
 * so nothing needs refreshing after a public field changes. Capture reads the scene, culls, shades
 * and clips its triangles, and leaves them in a CameraView in target pixels. Render joins that
 * capture to DrawCameraView for the target texture. The state kept between calls is an aspect
 * override, a reusable vertex buffer and the cached main camera.
 */
#include "engine/render/Camera.h"

// Sections:
//   1. Registration and fields
//   2. Projection (the one place that turns settings into usable numbers)
//   3. Size, aspect and matrices
//   4. Conversions
//   5. Rendering (the software rasteriser)
//   6. Finding cameras

#include <algorithm>
#include <cmath>

#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"

ENGINE_REGISTER(engine::Camera, engine::Component);

namespace engine {

// ---- 1. Registration and fields ---------------------------------------------------------

std::span<const EnumEntry> EnumNamesOf(CameraClearFlags) {
    // The numbers follow the order of the enumerators in CameraClearFlags, so the two must change
    // together. Static storage keeps the returned span valid after the call.
    static constexpr EnumEntry names[] = {{"Skybox", 0}, {"SolidColor", 1}, {"Depth", 2}, {"Nothing", 3}};
    return names;
}

// The strings are the names under which the settings are visited, so renaming one breaks the match
// with data stored under the old name. The override from SetAspect is not visited.
void Camera::Fields(FieldVisitor& v) {
    Component::Fields(v);
    v("fieldOfView", fieldOfView);
    v("orthographic", orthographic);
    v("orthographicSize", orthographicSize);
    v("nearClipPlane", nearClipPlane);
    v("farClipPlane", farClipPlane);
    v("backgroundColor", backgroundColor);
    v("clearFlags", clearFlags);
    v("cullingMask", cullingMask);
    v("depth", depth);
    v("rect", rect);
    v("targetTexture", targetTexture);
}

// ---- 2. Projection ----------------------------------------------------------------------

namespace {

// NaN has to be replaced before any clamp, because std::clamp hands a NaN straight back.
float FiniteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

// The settings made safe to compute with: whatever a scene file or a tween wrote (zero sizes,
// a far plane before the near one, NaN), every conversion below stays finite.
struct Camera::Projection {
    bool orthographic = false;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    float halfHeight = 1.0f;  // at distance 1 (perspective) or in world units (orthographic)
    float aspect = 1.0f;
    Vector3 position;
    Quaternion rotation;
    Quaternion inverseRotation;
    Rect pixels;

    // Only position and rotation take part, so scaling the camera's object does not change the
    // view.
    Vector3 ToLocal(Vector3 world) const { return inverseRotation * (world - position); }
    Vector3 ToWorld(Vector3 local) const { return position + rotation * local; }
};

Camera::Projection Camera::MakeProjection() const {
    return MakeProjection(targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width()),
                          targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height()));
}

// The near plane is settled first because the far plane is bounded by it, and the pixel rectangle
// comes before the aspect that may be derived from it.
Camera::Projection Camera::MakeProjection(float targetWidth, float targetHeight) const {
    Projection p;
    p.orthographic = orthographic;
    p.nearPlane = FiniteOr(nearClipPlane, 0.3f);
    // Perspective divides by distance, so its near plane must stay in front of the camera. An
    // orthographic one may be zero or negative.
    if (!orthographic) p.nearPlane = std::max(p.nearPlane, 1e-4f);
    // With near at 10 and far at 5, far becomes 10.001, which leaves a depth range to divide by.
    p.farPlane = std::max(FiniteOr(farClipPlane, 1000.0f), p.nearPlane + 1e-3f);
    if (orthographic) {
        // A negative size counts as its magnitude, and zero becomes a tiny height that can still
        // be a divisor.
        float size = std::fabs(FiniteOr(orthographicSize, 5.0f));
        p.halfHeight = std::max(size, 1e-6f);
    } else {
        // The tangent grows without bound as the half angle nears 90 degrees, hence the upper
        // limit. A field of view of 60 gives tan(30 degrees), about 0.577.
        float fov = std::clamp(FiniteOr(fieldOfView, 60.0f), 1e-3f, 179.0f);
        p.halfHeight = std::tan(fov * Mathf::Deg2Rad * 0.5f);
    }
    p.pixels = PixelRectFor(targetWidth, targetHeight);
    // An override changes only the projection, not the pixel rectangle, so the picture is
    // stretched to fill the viewport.
    p.aspect = aspect_ > 0.0f ? aspect_ : p.pixels.width / p.pixels.height;
    p.position = transform()->position();
    p.rotation = transform()->rotation().normalized();
    p.inverseRotation = Quaternion::Inverse(p.rotation);
    return p;
}

// ---- 3. Size, aspect and matrices -------------------------------------------------------

Rect Camera::pixelRect() const {
    return PixelRectFor(targetTexture ? static_cast<float>(targetTexture->width()) : static_cast<float>(Screen::width()),
                        targetTexture ? static_cast<float>(targetTexture->height()) : static_cast<float>(Screen::height()));
}

// The far edges are clamped from the near edges up, so a rect lying off the target collapses
// instead of turning negative. On a target 800 wide, a rect with x 0.75 and width 0.5 is cut at 1
// and gives x 600 and width 200.
Rect Camera::PixelRectFor(float w, float h) const {
    float x0 = std::clamp(FiniteOr(rect.xMin(), 0.0f), 0.0f, 1.0f);
    float y0 = std::clamp(FiniteOr(rect.yMin(), 0.0f), 0.0f, 1.0f);
    float x1 = std::clamp(FiniteOr(rect.xMax(), 1.0f), x0, 1.0f);
    float y1 = std::clamp(FiniteOr(rect.yMax(), 1.0f), y0, 1.0f);
    // A viewport of no size would divide by zero in every conversion; keep a sliver.
    float pw = std::max((x1 - x0) * w, 1e-3f), ph = std::max((y1 - y0) * h, 1e-3f);
    return {x0 * w, y0 * h, pw, ph};
}

// Rounds to the nearest pixel, so a collapsed viewport reports 0 here although pixelRect keeps a
// small positive width.
int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
    if (aspect_ > 0.0f) return aspect_;
    Rect r = pixelRect();
    return r.width / r.height;
}

// Zero means no override, so a negative, zero or non-finite value returns the camera to its
// viewport's aspect.
void Camera::SetAspect(float aspect) { aspect_ = (std::isfinite(aspect) && aspect > 0.0f) ? aspect : 0.0f; }

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Unit scale replaces the object's own, in line with Projection::ToLocal.
    Matrix4x4 world = Matrix4x4::TRS(transform()->position(), transform()->rotation().normalized(), Vector3::one());
    // The flip is applied after the move into the camera's frame: a point 5 units ahead has z 5
    // there and -5 in the result.
    return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * world.inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    Projection p = MakeProjection();
    if (p.orthographic) {
        float hw = p.halfHeight * p.aspect;
        return Matrix4x4::Ortho(-hw, hw, -p.halfHeight, p.halfHeight, p.nearPlane, p.farPlane);
    }
    // Undoes the tangent taken in MakeProjection, so the matrix gets the limited angle and not the
    // raw field.
    float fov = 2.0f * std::atan(p.halfHeight) * Mathf::Rad2Deg;
    return Matrix4x4::Perspective(fov, p.aspect, p.nearPlane, p.farPlane);
}

// ---- 4. Conversions ---------------------------------------------------------------------

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Projection p = MakeProjection();
    Vector3 local = p.ToLocal(world);
    // These are the view's half extents: fixed when orthographic, growing with distance in
    // perspective. With a half height of 5 and an aspect of 2, an orthographic point 5 to the
    // right gives 5 / 10 * 0.5 + 0.5 = 0.75.
    float sx = p.halfHeight * p.aspect, sy = p.halfHeight;
    if (!p.orthographic) {
        // A point in the camera's own plane has no projection; a tiny distance keeps it finite.
        float z = std::fabs(local.z) < 1e-7f ? std::copysign(1e-7f, local.z) : local.z;
        sx *= z;
        sy *= z;
    }
    // The returned z is the unadjusted distance, so ViewportToWorldPoint can take the result back.
    return {local.x / sx * 0.5f + 0.5f, local.y / sy * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 viewport) const {
    Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

// The divisions rely on the minimum size that PixelRectFor keeps.
Vector3 Camera::ScreenToViewportPoint(Vector3 screen) const {
    Rect r = pixelRect();
    return {(screen.x - r.x) / r.width, (screen.y - r.y) / r.height, screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vector3 Camera::ViewportToWorldPoint(Vector3 viewport) const {
    Projection p = MakeProjection();
    float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f, z = viewport.z;
    // In perspective a z of 0 shrinks the offsets to nothing, so every viewport point maps to the
    // camera's position.
    float scale = p.orthographic ? 1.0f : z;
    return p.ToWorld({nx * p.halfHeight * p.aspect * scale, ny * p.halfHeight * scale, z});
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Ray Camera::ViewportPointToRay(Vector3 viewport) const {
    Projection p = MakeProjection();
    float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
    if (p.orthographic) {
        // Orthographic rays are parallel: the viewport point moves the origin across the near
        // plane and leaves the direction alone.
        Vector3 origin(nx * p.halfHeight * p.aspect, ny * p.halfHeight, p.nearPlane);
        return Ray(p.ToWorld(origin), p.rotation * Vector3::forward());
    }
    // With z at 1, multiplying by the near distance lands exactly on the near plane, and the same
    // vector serves as the direction.
    Vector3 direction(nx * p.halfHeight * p.aspect, ny * p.halfHeight, 1.0f);
    return Ray(p.ToWorld(direction * p.nearPlane), p.rotation * direction);
}

Ray Camera::ScreenPointToRay(Vector3 screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

// ---- 5. Rendering -----------------------------------------------------------------------

namespace {

// Clip space of the rasteriser: x and y in -w..w inside the view, z from 0 (near) to w (far),
// w > 0 in front of the camera once clipped to the near plane.
struct ClipVertex {
    float x, y, z, w;
};

// Blending before the divide by w keeps the new corner on the original edge in perspective.
ClipVertex LerpClip(const ClipVertex& a, const ClipVertex& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

// Clips the triangle to the near plane (z >= 0), which leaves 0, 3 or 4 corners, and adds the
// result to the view as a fan.
void AddClipTriangle(CameraView& view, Rect pixels, const ClipVertex (&corners)[3], Color32 color) {
    // Cutting a triangle with one plane adds at most one corner, so four slots are enough.
    ClipVertex polygon[4];
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        const ClipVertex& cur = corners[i];
        const ClipVertex& next = corners[(i + 1) % 3];
        bool curIn = cur.z >= 0.0f, nextIn = next.z >= 0.0f;
        if (curIn) polygon[count++] = cur;
        // Exactly one end is negative here, so the divisor cannot be zero. For z of -1 and 3, t is
        // -1 / -4 = 0.25, where z reaches 0.
        if (curIn != nextIn) polygon[count++] = LerpClip(cur, next, cur.z / (cur.z - next.z));
    }
    if (count < 3) return;
    CameraView::Vertex screen[4];
    for (int i = 0; i < count; ++i) {
        const ClipVertex& v = polygon[i];
        // The floor guards the divide for corners with almost no w.
        double w = std::max(static_cast<double>(v.w), 1e-9);
        screen[i] = {pixels.x + (v.x / w * 0.5 + 0.5) * pixels.width, pixels.y + (v.y / w * 0.5 + 0.5) * pixels.height,
                     v.z / w};
    }
    // Four corners give the triangles 0, 1, 2 and 0, 2, 3, which keep the winding.
    for (int i = 1; i + 1 < count; ++i) view.triangles.push_back({screen[0], screen[i], screen[i + 1], color});
}

// Other kinds of renderer give null, which Capture skips. A skinned renderer supplies its shared
// mesh, and Capture applies only the object's matrix to it, no bones.
std::shared_ptr<Mesh> DrawnMesh(const Renderer& renderer) {
    if (auto* m = dynamic_cast<const MeshRenderer*>(&renderer)) return m->drawnMesh();
    if (auto* s = dynamic_cast<const SkinnedMeshRenderer*>(&renderer)) return s->sharedMesh();
    return nullptr;
}

bool IsFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Ambient and diffuse add up to 1, so a face square to the light shows its material's colour
// unchanged and one turned away keeps 35% of it.
constexpr float kAmbient = 0.35f;
constexpr float kDiffuse = 0.65f;
// Toward the light, in the camera's own frame: above, to the left and behind the camera, so
// what the camera faces is lit.
constexpr Vector3 kLightFromCamera{-0.45f, 0.65f, -0.6f};
constexpr Color kMissingMaterial{1.0f, 0.0f, 1.0f, 1.0f};

}  // namespace

void Camera::Render() {
    if (!targetTexture) return;
    RenderTexture& target = *targetTexture;
    target.Create();
    CameraView view;
    Capture(target.width(), target.height(), view);
    DrawCameraView(view, PixelTarget::Of(target));
}

void Camera::Capture(int targetWidth, int targetHeight, CameraView& view) const {
    view.Clear();
    view.width = std::max(targetWidth, 0);
    view.height = std::max(targetHeight, 0);
    // Uses the size passed in, not targetTexture's, so a camera can be captured for a size it has
    // no texture for.
    const Projection p = MakeProjection(static_cast<float>(view.width), static_cast<float>(view.height));

    // The bounds round outward to take in partly covered pixels: 25.25 to 50.5 becomes 25 to 51.
    // Triangles are still placed with the fractional rectangle.
    view.x0 = std::clamp(static_cast<int>(std::floor(p.pixels.xMin())), 0, view.width);
    view.y0 = std::clamp(static_cast<int>(std::floor(p.pixels.yMin())), 0, view.height);
    view.x1 = std::clamp(static_cast<int>(std::ceil(p.pixels.xMax())), view.x0, view.width);
    view.y1 = std::clamp(static_cast<int>(std::ceil(p.pixels.yMax())), view.y0, view.height);
    // With no pixels to fill, the view is left without triangles.
    if (view.x1 <= view.x0 || view.y1 <= view.y0) return;

    // Depth clears only the depth buffer and keeps the colours already in the target.
    view.clearColor = clearFlags == CameraClearFlags::Skybox || clearFlags == CameraClearFlags::SolidColor;
    view.clearDepth = clearFlags != CameraClearFlags::Nothing;
    view.background = Color32::FromColor(backgroundColor);

    const Vector3 light = (p.rotation * kLightFromCamera).normalized();
    const Vector3 forward = p.rotation * Vector3::forward();
    // Maps near to 0 and far to w. With near 1 and far 3 the scale is 1.5, so a point at 3 gets z
    // 3 and w 3, a depth of 1 after the divide.
    const float depthScale = p.farPlane / (p.farPlane - p.nearPlane);
    auto toClip = [&](Vector3 world) {
        Vector3 l = p.ToLocal(world);
        if (p.orthographic) {
            return ClipVertex{l.x / (p.halfHeight * p.aspect), l.y / p.halfHeight,
                              (l.z - p.nearPlane) / (p.farPlane - p.nearPlane), 1.0f};
        }
        return ClipVertex{l.x / (p.halfHeight * p.aspect), l.y / p.halfHeight, depthScale * (l.z - p.nearPlane), l.z};
    };

    // This buffer belongs to the camera and is written even though Capture is const, so two
    // captures of the same camera must not overlap.
    std::vector<Vector3>& world = captureVertices_;
    for (Renderer* renderer : FindObjectsOfType<Renderer>()) {
        if (!renderer->isActiveAndEnabled()) continue;
        int layer = renderer->sceneObject()->layer();
        // The unsigned cast makes the shift bring in zeros for a mask of -1. A mask of 5 draws
        // layers 0 and 2, and the shift needs a layer from 0 to 31.
        if (((static_cast<unsigned>(cullingMask) >> layer) & 1u) == 0) continue;
        std::shared_ptr<Mesh> mesh = DrawnMesh(*renderer);
        if (!mesh) continue;
        const Matrix4x4 m = renderer->transform()->localToWorldMatrix();
        // A mirroring transform turns the winding around; the face normals must follow.
        const float mirror = m.determinant() < 0.0f ? -1.0f : 1.0f;
        // Vertices are transformed once per mesh, and all its submeshes index into the result.
        world.clear();
        for (const Vector3& v : mesh->vertices()) world.push_back(m.MultiplyPoint3x4(v));
        const auto& materials = renderer->sharedMaterials();
        for (int s = 0; s < mesh->subMeshCount(); ++s) {
            Color tint = kMissingMaterial;
            // An empty material list draws the whole mesh in the missing colour, and so does a
            // null slot for its submesh. Submeshes past the end of a non-empty list are not drawn.
            if (!materials.empty()) {
                if (static_cast<std::size_t>(s) >= materials.size()) continue;
                if (materials[static_cast<std::size_t>(s)]) tint = materials[static_cast<std::size_t>(s)]->color();
            }
            const std::vector<int>& indices = mesh->GetTriangles(s);
            // One or two leftover indices at the end do not form a triangle and are ignored.
            for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
                int ia = indices[t], ib = indices[t + 1], ic = indices[t + 2];
                int n = static_cast<int>(world.size());
                if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
                Vector3 a = world[static_cast<std::size_t>(ia)], b = world[static_cast<std::size_t>(ib)],
                        c = world[static_cast<std::size_t>(ic)];
                if (!IsFinite(a) || !IsFinite(b) || !IsFinite(c)) continue;
                Vector3 normal = Vector3::Cross(b - a, c - a) * mirror;
                float length = normal.magnitude();
                // Written as a negation so that NaN is rejected along with zero-area triangles,
                // before the division below.
                if (!(length > 0.0f) || !std::isfinite(length)) continue;
                normal = normal / length;
                // In perspective the line of sight differs per face. Any corner would do, since
                // all three lie in the face's plane and give the same sign.
                Vector3 toFace = p.orthographic ? forward : a - p.position;
                if (Vector3::Dot(normal, toFace) >= 0.0f) continue;  // a back face
                // One intensity serves the whole face: a dot product of 0.5 gives 0.35 + 0.325 =
                // 0.675.
                float intensity = kAmbient + kDiffuse * std::max(0.0f, Vector3::Dot(normal, light));
                Color shaded(tint.r * intensity, tint.g * intensity, tint.b * intensity, tint.a);
                ClipVertex corners[3] = {toClip(a), toClip(b), toClip(c)};
                AddClipTriangle(view, p.pixels, corners, Color32::FromColor(shaded));
            }
        }
    }
}

// ---- 6. Finding cameras -----------------------------------------------------------------

namespace {

// Also applied to the cached camera, so a remembered one must pass the same tests as a newly found
// one.
bool IsMainCandidate(const Camera* camera) {
    return camera && !camera->isDestroying() && camera->isActiveAndEnabled() && camera->CompareTag("MainCamera");
}

}  // namespace

Camera* Camera::main() {
    static Ref<Camera> cached;
    // While the cached camera still qualifies it is kept, even if an earlier one has since gained
    // the tag. A failed search is not remembered, so each call without a main camera scans again.
    if (Camera* c = cached.Get(); IsMainCandidate(c)) return c;
    cached = nullptr;
    for (Camera* c : FindObjectsOfType<Camera>()) {
        if (IsMainCandidate(c)) {
            cached = c;
            return c;
        }
    }
    return nullptr;
}

// The result is not sorted by the depth setting, so a caller that draws in that order has to sort
// it.
std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> cameras;
    for (Camera* c : FindObjectsOfType<Camera>()) {
        if (c->isActiveAndEnabled()) cameras.push_back(c);
    }
    return cameras;
}

}  // namespace engine
