#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraView.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// A unit cube centred on the origin, 24 vertices (flat faces), front faces wound clockwise
// when seen from outside.
std::shared_ptr<Mesh> MakeCube() {
    auto mesh = std::make_shared<Mesh>();
    std::vector<Vector3> v;
    std::vector<int> tris;
    const Vector3 normals[6] = {Vector3::right(), Vector3::left(), Vector3::up(),
                                Vector3::down(), Vector3::forward(), Vector3::back()};
    for (Vector3 n : normals) {
        // Two axes spanning the face, chosen so that (a, b, c) runs clockwise seen from n.
        Vector3 u = std::fabs(n.y) > 0.5f ? Vector3::right() : Vector3::up();
        Vector3 w = Vector3::Cross(n, u);
        int base = static_cast<int>(v.size());
        v.push_back(n * 0.5f - u * 0.5f - w * 0.5f);
        v.push_back(n * 0.5f + u * 0.5f - w * 0.5f);
        v.push_back(n * 0.5f + u * 0.5f + w * 0.5f);
        v.push_back(n * 0.5f - u * 0.5f + w * 0.5f);
        tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh->SetVertices(v);
    mesh->SetTriangles(tris);
    mesh->RecalculateNormals();
    // Every face normal must point outwards, or the winding above is the wrong way round.
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_GT(Vector3::Dot(mesh->normals()[i], v[i]), 0.0f);
    return mesh;
}

class CameraTest : public engine::testing::EngineFixture {
protected:
    void TearDown() override { Screen::Reset(); }

    Camera* MakeCamera(Vector3 position, Vector3 lookAt) {
        SceneObject* o = SceneObject::Create("Camera");
        o->transform()->SetPosition(position);
        o->transform()->LookAt(lookAt);
        return o->AddComponent<Camera>();
    }
};

// Projecting a point and casting a ray back through its screen position must pass through the
// point, for both projections, off-centre points, rotated cameras and odd viewports.
TEST_F(CameraTest, WorldToScreenThenScreenPointToRayPassesThroughThePoint) {
    struct Case {
        const char* label;
        bool orthographic;
        Vector3 cameraPosition;
        Vector3 lookAt;
        Rect viewport;
        Vector3 point;
    };
    const Case cases[] = {
        {"perspective, on axis", false, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {0, 0, 0}},
        {"perspective, off axis", false, {0, 0, -10}, {0, 0, 0}, {0, 0, 1, 1}, {2.5f, -1.5f, 3}},
        {"perspective, rotated", false, {4, 6, -3}, {0, 1, 2}, {0, 0, 1, 1}, {-1, 2, 5}},
        {"perspective, half viewport", false, {1, 2, -8}, {0, 0, 0}, {0.5f, 0.25f, 0.5f, 0.5f}, {0.3f, 0.7f, 1}},
        {"orthographic", true, {0, 10, 0}, {0, 0, 0.01f}, {0, 0, 1, 1}, {3, 0, -2}},
        {"orthographic, rotated", true, {-5, 5, -5}, {0, 0, 0}, {0.1f, 0, 0.8f, 1}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Camera* cam = MakeCamera(c.cameraPosition, c.lookAt);
        cam->orthographic = c.orthographic;
        cam->rect = c.viewport;
        Vector3 screen = cam->WorldToScreenPoint(c.point);
        float distance = Vector3::Dot(c.point - cam->transform()->position(), cam->transform()->forward());
        EXPECT_NEAR(screen.z, distance, 1e-3f);

        Ray ray = cam->ScreenPointToRay(screen);
        Vector3 toPoint = c.point - ray.origin;
        float along = Vector3::Dot(toPoint, ray.direction);
        EXPECT_GT(along, 0.0f);
        EXPECT_NEAR((toPoint - ray.direction * along).magnitude(), 0.0f, 2e-3f);
        // The ray starts on the near plane.
        EXPECT_NEAR(Vector3::Dot(ray.origin - cam->transform()->position(), cam->transform()->forward()),
                    cam->nearClipPlane, 1e-3f);
        // And the way back to the world lands on the point.
        EXPECT_LT((cam->ScreenToWorldPoint(screen) - c.point).magnitude(), 2e-3f);
        // The matrix form agrees with the conversions.
        Vector3 ndc = (cam->projectionMatrix() * cam->worldToCameraMatrix()).MultiplyPoint(c.point);
        Vector3 viewport = cam->WorldToViewportPoint(c.point);
        EXPECT_NEAR(ndc.x, viewport.x * 2.0f - 1.0f, 1e-3f);
        EXPECT_NEAR(ndc.y, viewport.y * 2.0f - 1.0f, 1e-3f);
    }
}

TEST_F(CameraTest, ScreenGeometryFollowsTheScreenOrTheTarget) {
    Screen::SetResolution(1000, 500);
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
    // The view's centre is the screen's centre; a point behind the camera has a negative z.
    EXPECT_EQ(cam->WorldToScreenPoint({0, 0, 0}), Vector3(500, 250, 10));
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -20}).z, 0.0f);
    // The top edge of a 60 degree view at distance 10 is 10 * tan(30 degrees) up.
    EXPECT_NEAR(cam->WorldToViewportPoint({0, 10.0f * std::tan(Mathf::PI / 6.0f), 0}).y, 1.0f, 1e-5f);
    Ray centre = cam->ViewportPointToRay(Vector2(0.5f, 0.5f));
    EXPECT_EQ(centre.direction, Vector3::forward());

    cam->targetTexture = std::make_shared<RenderTexture>(64, 32);
    EXPECT_EQ(cam->pixelWidth(), 64);
    EXPECT_EQ(cam->WorldToScreenPoint({0, 0, 0}), Vector3(32, 16, 10));

    // Settings no real camera has stay finite.
    cam->fieldOfView = 0.0f;
    cam->nearClipPlane = -1.0f;
    cam->rect = Rect(0, 0, 0, 0);
    Vector3 p = cam->WorldToScreenPoint({1, 1, 1});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(std::isfinite(cam->ScreenPointToRay(Vector2(3, 4)).direction.x));
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    Camera* untagged = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera* first = MakeCamera({0, 0, 0}, {0, 0, 1});
    Camera* second = MakeCamera({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(Camera::main(), nullptr);
    first->sceneObject()->tag = "MainCamera";
    second->sceneObject()->tag = "MainCamera";
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);
    DestroyImmediate(second->sceneObject());
    EXPECT_EQ(Camera::main(), first);
    DestroyImmediate(first->sceneObject());
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::allCameras(), std::vector<Camera*>{untagged});
}

class CameraRenderTest : public CameraTest {
protected:
    MeshRenderer* MakeCubeObject(Vector3 position, Color color, int layer = 0) {
        SceneObject* o = SceneObject::Create("Cube");
        o->transform()->SetPosition(position);
        o->SetLayer(layer);
        o->AddComponent<MeshFilter>()->SetSharedMesh(cube);
        auto* r = o->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>();
        m->SetColor(color);
        r->SetSharedMaterial(m);
        return r;
    }

    Camera* MakeIconCamera() {
        Camera* cam = MakeCamera({0, 0, -3}, {0, 0, 0});
        cam->clearFlags = CameraClearFlags::SolidColor;
        cam->backgroundColor = Color::clear();
        cam->targetTexture = std::make_shared<RenderTexture>(64, 64, 16);
        return cam;
    }

    struct Coverage {
        int count = 0;
        float centreX = 0, centreY = 0;
        int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    };
    static Coverage Covered(const RenderTexture& t) {
        Coverage c;
        for (int y = 0; y < t.height(); ++y) {
            for (int x = 0; x < t.width(); ++x) {
                if (t.GetPixel(x, y).a == 0) continue;
                ++c.count;
                c.centreX += x + 0.5f;
                c.centreY += y + 0.5f;
                c.minX = std::min(c.minX, x), c.maxX = std::max(c.maxX, x);
                c.minY = std::min(c.minY, y), c.maxY = std::max(c.maxY, y);
            }
        }
        if (c.count) c.centreX /= c.count, c.centreY /= c.count;
        return c;
    }

    std::shared_ptr<Mesh> cube = MakeCube();
};

TEST_F(CameraRenderTest, AnIconRenderOfACubeIsNonEmptyCentredAndShaded) {
    MakeCubeObject({0, 0, 0}, Color::red());
    Camera* cam = MakeIconCamera();
    cam->Render();

    const RenderTexture& t = *cam->targetTexture;
    Coverage c = Covered(t);
    // The front face spans 1 unit at distance 2.5 of a 60 degree view: about 22 of 64 pixels.
    EXPECT_GT(c.count, 300);
    EXPECT_LT(c.count, 64 * 64 / 2);
    EXPECT_NEAR(c.centreX, 32.0f, 1.0f);
    EXPECT_NEAR(c.centreY, 32.0f, 1.0f);
    EXPECT_GT(c.minX, 0);
    EXPECT_LT(c.maxX, 63);
    // Lit red: brighter than the ambient floor, never green or blue.
    Color32 centre = t.GetPixel(32, 32);
    EXPECT_GT(centre.r, 0.35f * 255.0f);
    EXPECT_EQ(centre.g, 0);
    EXPECT_EQ(centre.b, 0);
    EXPECT_EQ(t.GetPixel(0, 0), Color32());

    // Read back and written as PNG, the icon keeps its size and pixels.
    RenderTexture::SetActive(cam->targetTexture);
    Texture2D icon(64, 64);
    icon.ReadPixels(Rect(0, 0, 64, 64), 0, 0);
    icon.Apply();
    Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(icon.EncodeToPNG()).ok());
    EXPECT_EQ(decoded.width(), 64);
    EXPECT_EQ(decoded.GetPixel32(32, 32), centre);
    RenderTexture::SetActive(nullptr);
}

TEST_F(CameraRenderTest, ACapturedViewDrawsLaterWhatRenderDrewWhenItWasCaptured) {
    // Two cubes that hide each other in part, seen through a viewport in the target's middle
    // (the pixels outside it are never cleared).
    MeshRenderer* back = MakeCubeObject({0, 0, 2}, Color::red());
    MeshRenderer* front = MakeCubeObject({0.3f, 0, 0}, Color::green());
    Camera* cam = MakeIconCamera();
    cam->rect = Rect(0.2f, 0.25f, 0.6f, 0.5f);
    cam->Render();
    const std::vector<Color32> rendered = cam->targetTexture->pixels();
    CameraView view;
    cam->Capture(64, 64, view);

    // The scene moves on before the view is drawn: nothing of it shows.
    front->transform()->SetPosition({-0.5f, 0.2f, 0});
    front->sharedMaterial()->SetColor(Color::blue());
    DestroyImmediate(back->sceneObject());
    cam->transform()->SetPosition({0, 1, -4});
    std::vector<Color32> pixels;
    std::vector<float> depth;
    DrawCameraView(view, PixelTarget::Of(64, 64, pixels, &depth));
    EXPECT_TRUE(pixels == rendered);
    cam->Render();
    EXPECT_FALSE(cam->targetTexture->pixels() == rendered) << "the changes above show in a new frame";

    // A view drawn into a target of another size draws nothing.
    std::vector<Color32> other;
    DrawCameraView(view, PixelTarget::Of(32, 64, other, nullptr));
    for (const Color32& p : other) ASSERT_EQ(p, Color32());
}

TEST_F(CameraRenderTest, DepthMaskAndStateDecideWhatIsDrawn) {
    // A green cube in front of a red one hides it wherever they overlap, whatever the order.
    MakeCubeObject({0, 0, 2}, Color::red());
    MakeCubeObject({0.3f, 0, 0}, Color::green());
    MeshRenderer* culled = MakeCubeObject({-1.2f, 0, 0}, Color::blue(), 5);
    Camera* cam = MakeIconCamera();
    cam->cullingMask = ~(1 << 5);
    cam->Render();
    const RenderTexture& t = *cam->targetTexture;
    EXPECT_GT(t.GetPixel(34, 32).g, 0);
    EXPECT_EQ(t.GetPixel(34, 32).r, 0);
    for (const Color32& p : t.pixels()) EXPECT_EQ(p.b, 0);

    // Back in the mask, but disabled: still not drawn; enabled: drawn.
    cam->cullingMask = -1;
    culled->SetEnabled(false);
    cam->Render();
    for (const Color32& p : t.pixels()) EXPECT_EQ(p.b, 0);
    culled->SetEnabled(true);
    cam->Render();
    int blue = 0;
    for (const Color32& p : t.pixels()) blue += p.b > 0;
    EXPECT_GT(blue, 0);
}

TEST_F(CameraRenderTest, GeometryThroughTheNearPlaneIsClippedNotFolded) {
    // A ground quad reaching from behind the camera to 10 units ahead, seen from 1 unit above:
    // its far edge shows a little above the image's middle, and its corners behind the camera
    // must not fold over into the sky.
    auto ground = std::make_shared<Mesh>();
    ground->SetVertices({{-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, {10, 0, -10}});
    ground->SetTriangles({0, 1, 2, 0, 2, 3});
    SceneObject* o = SceneObject::Create("Ground");
    o->AddComponent<MeshFilter>()->SetSharedMesh(ground);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>());

    Camera* cam = MakeIconCamera();
    cam->transform()->SetPosition({0, 1, 0});
    cam->transform()->LookAt({0, 0, 5});
    cam->Render();
    const RenderTexture& t = *cam->targetTexture;
    // The far edge is 5.7 degrees below the horizontal, 5.6 above the view's centre line:
    // viewport height 0.5 + tan(5.6) / tan(30) / 2 = 0.585, row 37 of 64.
    for (int x = 0; x < 64; ++x) {
        EXPECT_GT(t.GetPixel(x, 0).a, 0) << "bottom row, column " << x;
        EXPECT_GT(t.GetPixel(x, 35).a, 0) << "below the far edge, column " << x;
        for (int y = 40; y < 64; ++y) ASSERT_EQ(t.GetPixel(x, y).a, 0) << "sky at " << x << ", " << y;
    }
}

}  // namespace
}  // namespace engine
