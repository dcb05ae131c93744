// IconRenderer: a model copied under the mount, sized, framed and rendered into a PNG that
// decodes back to the same picture; the camera and the active target left as they were; paths
// kept inside their folder; static copies of skinned meshes.
//
// Sections:
//   1. Fixture (an icon rig far below a model template that is three times as wide as tall)
//   2. Rendering icons
//   3. Paths
//   4. Static copies of skinned meshes

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/resources/Files.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "framework/geometry/ProceduralCubeMesh.h"
#include "framework/geometry/ProceduralMeshData.h"
#include "framework/scene/GameUtil.h"
#include "framework/drawing/IconRenderer.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

namespace {

using engine::Color32;
using engine::SceneObject;
using engine::Vector3;

// Compares by component with a small tolerance, because positions and scales pass through float
// transform maths.
void ExpectVector(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// Exact match on all four channels; it also serves as the predicate when whole pictures are
// compared.
bool SameColor(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// ---- 1. Fixture -------------------------------------------------------------------------

class IconRendererTest : public engine::testing::EngineFixture {
protected:
    // Pure blue against a pure red model: a pixel with no blue in it cannot be background.
    static constexpr Color32 kBackground{0, 0, 255, 255};

    IconRendererTest() {
        SceneObject* rig = SceneObject::Create("IconRenderer");
        // The rig is switched on only after the camera, mount and offset are assigned, so the
        // renderer never wakes up half configured.
        rig->SetActive(false);
        SceneObject* cameraObject = SceneObject::Create("IconCamera", rig->transform());
        camera = cameraObject->AddComponent<engine::Camera>();
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = kBackground.ToColor();
        SceneObject* mountObject = SceneObject::Create("Mount", rig->transform());
        // A hundred units below the template, so the original does not appear in the icon next to
        // its copy.
        mountObject->transform()->SetPosition({0, -100, 0});
        icons = rig->AddComponent<IconRenderer>();
        icons->camera = camera;
        icons->mount = mountObject->transform();
        icons->cameraOffset = {1, 1, -3};
        rig->SetActive(true);

        // The template sits off its pivot and rotated, as imported models often do; the copy
        // must still land on the mount with its largest side 1.5 units.
        model = SceneObject::Create("Plank");
        model->transform()->SetPosition({40, 0, 0});
        model->transform()->SetLocalEulerAngles({0, 30, 0});
        // The box is 3 x 1 x 1 and centred half a unit above its pivot. The unequal sides show
        // which one drives the scaling, and the raised centre shows whether framing uses the
        // bounds or the pivot.
        auto mesh = Tavik::Geometry::ProceduralCubeMesh().BuildMesh({0, 0.5f, 0}, {3, 1, 1}, {1, 1}).BuildMesh(true);
        model->AddComponent<engine::MeshFilter>()->SetSharedMesh(mesh);
        auto red = std::make_shared<engine::Material>();
        red->SetColor(engine::Color(1, 0, 0, 1));
        model->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(red);
    }

    // Counts only exact background pixels, so every pixel the model touches is left out.
    int CountBackground(const engine::Texture2D& texture) const {
        int count = 0;
        for (const Color32& c : texture.GetPixels32()) count += SameColor(c, kBackground) ? 1 : 0;
        return count;
    }

    // The scene owns the objects behind these three pointers; the fixture only refers to them.
    engine::Camera* camera = nullptr;
    IconRenderer* icons = nullptr;
    SceneObject* model = nullptr;
    // Must stay declared before the folder path below, which is built from it during member
    // initialisation.
    engine::testing::TempFolder temp{"icon-renderer-test"};
    // The icons' folder, not made yet: rendering makes it.
    const std::filesystem::path folder = temp / "icons-out";
};

// ---- 2. Rendering icons -----------------------------------------------------------------

TEST_F(IconRendererTest, PngOfTheModelDecodesBackToTheRenderedPicture) {
    ASSERT_EQ(IconRenderer::instance(), icons);
    // The name contains a subfolder, and neither it nor the icons' folder exists yet, so the call
    // has to create both levels.
    auto result = icons->RenderIconPNG(folder, "icons/plank.png", model, {}, 256);
    ASSERT_TRUE(result.ok()) << result.error();
    const std::shared_ptr<engine::Texture2D>& texture = result.value();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 256);
    EXPECT_EQ(texture->height(), 256);
    // The pixels were applied to the texture, so the caller can draw with it straight away.
    EXPECT_FALSE(texture->hasUnappliedChanges());

    auto bytes = engine::Files::ReadBytes(folder / "icons" / "plank.png");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    // The starting size does not matter: loading resizes the texture to the picture's 256 x 256.
    engine::Texture2D decoded(1, 1);
    ASSERT_TRUE(decoded.LoadImage(bytes.value()).ok());
    ASSERT_EQ(decoded.width(), 256);
    ASSERT_EQ(decoded.height(), 256);
    EXPECT_EQ(decoded.GetPixels32().size(), texture->GetPixels32().size());
    // PNG is lossless, so the decoded pixels must equal the returned ones exactly, with no
    // tolerance.
    EXPECT_TRUE(std::equal(decoded.GetPixels32().begin(), decoded.GetPixels32().end(),
                           texture->GetPixels32().begin(), SameColor));

    // The model is framed in the middle of the picture, with background around it.
    const int background = CountBackground(decoded);
    EXPECT_GT(background, 0);
    // At least 2001 of the 65536 pixels must belong to the model, which rules out a stray speck.
    EXPECT_LT(background, 256 * 256 - 2000);
    // Shading may darken the red, so the test asks only for some red and no blue. The corner must
    // still be pure background.
    const Color32 centre = decoded.GetPixel32(128, 128);
    EXPECT_GT(centre.r, 0);
    EXPECT_EQ(centre.b, 0);
    EXPECT_TRUE(SameColor(decoded.GetPixel32(0, 0), kBackground));

    // The copy is gone at once; the template is where it was.
    EXPECT_EQ(icons->mount->childCount(), 0);
    ExpectVector(model->transform()->position(), {40, 0, 0});
    ExpectVector(model->transform()->localScale(), {1, 1, 1});
}

TEST_F(IconRendererTest, CameraAndActiveTargetAreLeftAsTheyWere) {
    // A render of its own beforehand: the camera's target and the active one are someone
    // else's, and must come back.
    auto own = std::make_shared<engine::RenderTexture>(8, 8, 16);
    // An 8 x 8 target differs in size from the 64-pixel icon, so the renderer needs a target of
    // its own and has to put this one back.
    camera->targetTexture = own;
    auto previousActive = std::make_shared<engine::RenderTexture>(4, 4, 0);
    engine::RenderTexture::SetActive(previousActive);

    auto texture = icons->RenderIconTexture(model, {}, 64);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(camera->targetTexture, own);
    EXPECT_EQ(engine::RenderTexture::active(), previousActive);

    // The second pass starts from null in both places. Restoring has to bring back null too,
    // rather than leave the icon's own target behind. The active target is static state, so this
    // also resets it for later tests.
    camera->targetTexture = nullptr;
    engine::RenderTexture::SetActive(nullptr);
    ASSERT_NE(icons->RenderIconTexture(model, {}, 64), nullptr);
    EXPECT_EQ(camera->targetTexture, nullptr);
    EXPECT_EQ(engine::RenderTexture::active(), nullptr);
}

TEST_F(IconRendererTest, ModelIsSizedToItsLargestSideAndFramedFromTheOffset) {
    Vector3 sizeSeenByOp;
    Vector3 centreSeenByOp;
    bool underMount = false;
    // The callback receives the copy after it has been parented and scaled, so it can measure the
    // final size. The values are kept in locals because the copy is gone once the call returns.
    auto texture = icons->RenderIconTexture(
        model,
        [&](SceneObject* copy) {
            underMount = copy->transform()->parent() == icons->mount.Get();
            sizeSeenByOp = GameUtil::GetObjectBoundingBoxSize(copy);
            centreSeenByOp = GameUtil::GetObjectBoundingBox(copy).center;
        },
        32);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(underMount);
    // Width three times height and depth: the width becomes 1.5; the local rotation was reset.
    ExpectVector(sizeSeenByOp, {1.5f, 0.5f, 0.5f});
    // The pivot sits on the mount at y = -100. The mesh centre, 0.5 above the pivot, shrinks by
    // 1.5 / 3 = 0.5 to 0.25, giving -99.75. Had the template's 30 degree turn been kept, the
    // bounding box would no longer have the plain 3:1:1 proportions.
    ExpectVector(centreSeenByOp, {0, -100 + 0.25f, 0});
    // The camera stays where the render placed it: centre (0, -99.75, 0) plus offset (1, 1, -3) is
    // (1, -98.75, -3). It looks back along the negated offset, straight at the centre.
    ExpectVector(camera->transform()->position(), centreSeenByOp + icons->cameraOffset);
    ExpectVector(camera->transform()->forward(), (-icons->cameraOffset).normalized());
}

TEST_F(IconRendererTest, WithoutTemplateTheCameraRendersItsCurrentViewUnmoved) {
    // With no rotation the camera looks along +z, so from z = -5 it faces the template at z = 0,
    // level with the box's centre.
    camera->transform()->SetPosition({40, 0.5f, -5});  // looking at the template itself
    camera->transform()->SetLocalEulerAngles({0, 0, 0});
    const engine::Quaternion rotation = camera->transform()->rotation();
    bool opRan = false;
    auto texture = icons->RenderIconTexture(nullptr, [&](SceneObject*) { opRan = true; }, 64);
    ASSERT_NE(texture, nullptr);
    // With no template there is no copy to hand over, so the callback is skipped.
    EXPECT_FALSE(opRan);
    ExpectVector(camera->transform()->position(), {40, 0.5f, -5});
    // The angle between the rotations is compared rather than their components, since a quaternion
    // and its negation describe the same rotation.
    EXPECT_NEAR(engine::Quaternion::Angle(camera->transform()->rotation(), rotation), 0.0f, 1e-3f);
    EXPECT_LT(CountBackground(*texture), 64 * 64);  // the template is in view

    // The sprite spans the whole texture, so its rect has the requested resolution as width and
    // height.
    auto sprite = icons->RenderIconSprite(nullptr, {}, 64);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->rect().width, 64.0f);
    EXPECT_EQ(sprite->rect().height, 64.0f);
    EXPECT_EQ(sprite->texture()->width(), 64);
}

TEST_F(IconRendererTest, MissingCameraOrBadResolutionRendersNothing) {
    engine::LogCapture log;
    // Resolutions of zero and of one above the largest texture size are both refused with null.
    // The camera is removed only afterwards, so these two failures are due to the resolution
    // alone.
    EXPECT_EQ(icons->RenderIconTexture(model, {}, 0), nullptr);
    EXPECT_EQ(icons->RenderIconTexture(model, {}, engine::Texture::kMaxSize + 1), nullptr);
    icons->camera = nullptr;
    EXPECT_EQ(icons->RenderIconTexture(model, {}, 64), nullptr);
    // One error for each of the three refused calls; none of them leaves a copy under the mount.
    EXPECT_EQ(log.Count(engine::LogType::Error, "IconRenderer"), 3);
    EXPECT_EQ(icons->mount->childCount(), 0);
}

// ---- 3. Paths ---------------------------------------------------------------------------

TEST_F(IconRendererTest, NamesThatLeaveTheFolderAreRefusedBeforeRendering) {
    // Four ways to be refused: climbing out directly, an absolute path, climbing out after
    // entering a subfolder, and no name at all. An absolute path matters because joining it to a
    // folder with std::filesystem discards the folder.
    for (const char* name : {"../escape.png", "/tmp/escape.png", "icons/../../escape.png", ""}) {
        auto result = icons->RenderIconPNG(folder, name, model, {}, 16);
        EXPECT_FALSE(result.ok()) << name;
    }
    // Both climbing names resolve to this one path beside the icons' folder.
    EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.png"));
    EXPECT_EQ(icons->mount->childCount(), 0);
}

TEST_F(IconRendererTest, ExistingFileIsReplaced) {
    // Made by hand here, because the old file has to be in place before the render.
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(engine::Files::WriteText(folder / "icon.png", "not a picture").ok());
    ASSERT_TRUE(icons->RenderIconPNG(folder, "icon.png", model, {}, 16).ok());
    auto bytes = engine::Files::ReadBytes(folder / "icon.png");
    ASSERT_TRUE(bytes.ok());
    engine::Texture2D decoded(1, 1);
    // Decoding succeeds only if the old text is gone, and a width of 16 instead of the initial 1
    // shows that the new picture was read.
    EXPECT_TRUE(decoded.LoadImage(bytes.value()).ok());
    EXPECT_EQ(decoded.width(), 16);
}

// ---- 4. Static copies of skinned meshes -------------------------------------------------

TEST_F(IconRendererTest, StaticCopyOfASkinnedMeshKeepsItsPoseAndMaterials) {
    SceneObject* body = SceneObject::Create("Body");
    auto* skinned = body->AddComponent<engine::SkinnedMeshRenderer>();
    // Borrows the template's box mesh, which saves building a second one and gives a known vertex
    // count to compare with.
    skinned->SetSharedMesh(model->GetComponent<engine::MeshFilter>()->sharedMesh());
    auto a = std::make_shared<engine::Material>();
    auto b = std::make_shared<engine::Material>();
    // Two distinct materials, so that a lost or swapped slot shows up in the comparison below.
    skinned->SetSharedMaterials({a, b});

    SceneObject* copy = IconRenderer::MakeStaticMeshCopyOfSkinnedMesh(skinned);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Static-Body");
    auto* filter = copy->GetComponent<engine::MeshFilter>();
    auto* renderer = copy->GetComponent<engine::MeshRenderer>();
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(filter->sharedMesh(), nullptr);
    // The copy gets a separate mesh object with the same number of vertices, so later changes to
    // one mesh do not reach the other.
    EXPECT_NE(filter->sharedMesh(), skinned->sharedMesh());  // a mesh of its own
    EXPECT_EQ(filter->sharedMesh()->vertices().size(), skinned->sharedMesh()->vertices().size());
    EXPECT_EQ(renderer->sharedMaterials(), (std::vector<std::shared_ptr<engine::Material>>{a, b}));
    EXPECT_EQ(IconRenderer::MakeStaticMeshCopyOfSkinnedMesh(nullptr), nullptr);
    // The copy is a scene object of its own, handed to the caller, so the test disposes of it.
    engine::Destroy(copy);
}

}  // namespace
