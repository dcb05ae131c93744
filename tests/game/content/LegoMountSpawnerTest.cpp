// LegoMountSpawner in a test scene: two object types in a database, a mount showing one of
// them. Swapping the type, foreign children, a reference to nothing. The authoring tools beside
// it: the imposter quad and bake, and their run-time no-ops.

#include <gtest/gtest.h>

#include <string>

#include "engine/log/Debug.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/storage/PreferenceStore.h"
#include "game/content/AuthoringTools.h"
#include "game/content/LegoMountSpawner.h"
#include "game/play/GenericObject.h"
#include "tests/support/EngineFixture.h"

namespace {

using engine::Vector3;

// Runs a LegoMountSpawner against a small database of two object types and checks what hangs below
// the mount after each frame. The constructor builds the database, an inactive parent for the
// templates and then the mount; each test changes the mount's type or children and steps the
// engine. Results are read through Shown(), which flattens the children into one string, so their
// order and any leftovers count as well as the current copy. The last two tests turn to the
// authoring tools and call them directly.
class LegoMountSpawnerTest : public engine::testing::LoggedEngineFixture {
protected:
    LegoMountSpawnerTest() {
        // A new in-memory store for each test, so no saved preference carries over from one test
        // to the next.
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        database = engine::SceneObject::Create("Types")->AddComponent<GenericObjectDatabase>();
        templates = engine::SceneObject::Create("Templates");
        // The templates sit below an inactive object. A copy that stayed under it would fail the
        // activeInHierarchy check in the first test.
        templates->SetActive(false);
        AddType("Apple", {0, 0.5f, 0});
        AddType("Pear", {0, 1, 0});
        mount = engine::SceneObject::Create("Mount")->AddComponent<LegoMountSpawner>();
        // Away from the origin so that local and world positions differ: a spawn position of (0,
        // 0.5, 0) must come out at (10, 0.5, 0) in the world.
        mount->transform()->SetPosition({10, 0, 0});
        mount->lego.type = "Apple";
    }

    void AddType(const std::string& type, Vector3 spawnPosition) {
        auto* object = engine::SceneObject::Create(type, templates->transform())->AddComponent<GenericObject>();
        object->type = type;
        object->spawnPosition = spawnPosition;
        database->list.emplace_back(object);
    }

    // The mount's children as type names, in order.
    std::string Shown() const {
        std::string names;
        engine::Transform* t = mount->transform();
        for (std::size_t i = 0; i < t->childCount(); ++i) {
            const GenericObject* o = t->GetChild(i)->sceneObject()->GetComponent<GenericObject>();
            // A child without a GenericObject is written as "?", so one copy and two plain objects
            // read "Apple,?,?". A mount without children gives an empty string.
            names += (names.empty() ? "" : ",") + (o ? o->type : std::string("?"));
        }
        return names;
    }

    GenericObjectDatabase* database = nullptr;
    engine::SceneObject* templates = nullptr;
    LegoMountSpawner* mount = nullptr;
};

TEST_F(LegoMountSpawnerTest, TheMountShowsOneCopyAtItsSpawnPose) {
    // Three frames rather than one: a spawner that added a copy on every frame would read
    // "Apple,Apple,Apple" here.
    engine.RunFrames(3);
    EXPECT_EQ(Shown(), "Apple");
    ASSERT_TRUE(mount->spawnedObject);
    EXPECT_EQ(mount->spawnedObject->transform()->localPosition(), Vector3(0, 0.5f, 0));
    EXPECT_EQ(mount->spawnedObject->transform()->position(), Vector3(10, 0.5f, 0));
    EXPECT_TRUE(mount->spawnedObject->sceneObject()->activeInHierarchy());
}

TEST_F(LegoMountSpawnerTest, AChangedTypeSwapsTheCopyWithinTwoFrames) {
    engine.RunFrames(1);
    // Held as a Ref because it turns false once its object is destroyed, which is checked below; a
    // plain pointer would be left dangling.
    const engine::Ref<GenericObject> apple = mount->spawnedObject;
    mount->lego.type = "Pear";
    engine.RunFrames(1);
    EXPECT_EQ(Shown(), "Apple,Pear");  // the replaced copy goes with the next clearing
    // spawnedObject already names the new copy while the old one is still a child of the mount.
    EXPECT_EQ(mount->spawnedObject->type, "Pear");
    engine.RunFrames(1);
    EXPECT_EQ(Shown(), "Pear");
    EXPECT_FALSE(apple);
    EXPECT_EQ(mount->spawnedObject->transform()->localPosition(), Vector3(0, 1, 0));
}

TEST_F(LegoMountSpawnerTest, ForeignChildrenGoOnTheNextFrame) {
    engine.RunFrames(1);
    engine::SceneObject::Create("Stray", mount->transform());
    engine::SceneObject::Create("Another", mount->transform());
    EXPECT_EQ(Shown(), "Apple,?,?");
    engine.RunFrames(1);
    EXPECT_EQ(Shown(), "Apple");
}

TEST_F(LegoMountSpawnerTest, AReferenceToNothingLeavesTheCopy) {
    engine.RunFrames(1);
    // The address tells the same copy from a new one of the same type, which Shown() would report
    // alike.
    const GenericObject* shown = mount->spawnedObject.Get();
    // None of these is a type the constructor added. They are set in turn on one mount, so the
    // copy has to outlast six frames.
    for (const char* id : {"NONE", "", "Plum"}) {
        mount->lego.type = id;
        engine.RunFrames(2);
        EXPECT_EQ(Shown(), "Apple") << "for \"" << id << "\"";
        EXPECT_EQ(mount->spawnedObject.Get(), shown);
    }
}

TEST_F(LegoMountSpawnerTest, TheImposterQuadIsAUnitQuadFacingBackWithoutShadowsOrProbes) {
    engine::SceneObject* quad = ImposterBaker::CreateQuad();
    EXPECT_EQ(quad->name, "Quad");
    const auto& mesh = quad->GetComponent<engine::MeshFilter>()->sharedMesh();
    ASSERT_TRUE(mesh);
    // Fatal on a wrong count, because the loop below indexes four vertices and normals.
    ASSERT_EQ(mesh->vertexCount(), 4);
    EXPECT_EQ(mesh->triangles().size(), 6u);
    for (std::size_t i = 0; i < 4; ++i) {
        const Vector3 p = mesh->vertices()[i];
        // Only the magnitude is compared, so the corners may come in any order; the edge check
        // after the loop then fixes the direction of the first two.
        EXPECT_FLOAT_EQ(std::abs(p.x), 0.5f);
        EXPECT_FLOAT_EQ(std::abs(p.y), 0.5f);
        EXPECT_EQ(p.z, 0.0f);
        EXPECT_EQ(mesh->normals()[i], Vector3::back());
    }
    // The first edge of the grid runs along +x.
    EXPECT_FLOAT_EQ(mesh->vertices()[1].x - mesh->vertices()[0].x, 1.0f);
    const auto* renderer = quad->GetComponent<engine::MeshRenderer>();
    EXPECT_EQ(renderer->shadowCastingMode, engine::ShadowCastingMode::Off);
    EXPECT_FALSE(renderer->receiveShadows);
    EXPECT_EQ(renderer->lightProbeUsage, engine::LightProbeUsage::Off);
    EXPECT_EQ(renderer->reflectionProbeUsage, engine::ReflectionProbeUsage::Off);
}

TEST_F(LegoMountSpawnerTest, TheAuthoringToolsOnlyDoWhatNeedsNoAuthor) {
    engine::SceneObject* target = engine::SceneObject::Create("Statue", mount->transform());
    target->transform()->SetLocalPosition({1, 2, 3});
    target->transform()->SetLocalScale({2, 2, 2});
    auto* baker = engine::SceneObject::Create("Baker")->AddComponent<ImposterObjectBaker>();
    baker->targetObject = target;
    engine::SceneObject* imposter = baker->Create();
    ASSERT_NE(imposter, nullptr);
    EXPECT_EQ(imposter->name, "Imposter-Statue");
    EXPECT_EQ(imposter->transform()->parent(), mount->transform());
    // The mount at (10, 0, 0) plus the target's local (1, 2, 3). The target's scale of 2 applies
    // to its own shape and does not move it.
    EXPECT_EQ(imposter->transform()->position(), Vector3(11, 2, 3));
    EXPECT_EQ(imposter->transform()->localScale(), Vector3(2, 2, 2));
    baker->targetObject = nullptr;
    EXPECT_EQ(baker->Create(), nullptr);

    auto* frame = engine::SceneObject::Create("Frame")->AddComponent<LegoPlateFrame>();
    // A plate is put in first so that the emptied list shows the call had an effect, while a
    // frameSize of 3 by 2 still leads to no new plates.
    frame->frame.emplace_back(engine::SceneObject::Create("Plate"));
    frame->frameSize = {3, 2};
    frame->EditorBuild();
    EXPECT_TRUE(frame->frame.empty());

    auto* replace = engine::SceneObject::Create("Replace")->AddComponent<ReplacePieces>();
    replace->ReplaceObjects();
    // No replacement was set, so the call has to warn, and exactly once.
    EXPECT_EQ(log.Count(engine::LogType::Warning, "replacement object"), 1);
}

}  // namespace
