/*
 * Loads scene and prefab text written inline and checks the object trees, references, callbacks
 * and log messages that come out. The Linker component holds references to objects, components and
 * an asset and writes its callbacks to a shared list, so a test can check both the finished fields
 * and what they held when OnCreate ran. The fixture points the process-wide assets folder at a
 * temporary one, where the tests write the files that are looked up by name.
 */
#include "engine/resources/SceneFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/resources/Resources.h"
#include "engine/scene/Objects.h"
#include "engine/types/Types.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

namespace scenefile_test {

// A function-local static outlives each test, so the fixture's SetUp empties it; otherwise lines
// from an earlier test would show up in the comparisons.
std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}

struct Palette : engine::DataAsset {
    int colours = 0;
    void Fields(engine::FieldVisitor& v) override { v("colours", colours); }
};

// Records its callbacks, and what its references held when OnCreate ran.
struct Linker : engine::Component {
    float speed = 1;
    engine::Ref<engine::SceneObject> target;
    engine::Ref<Linker> peer;
    engine::Ref<engine::Transform> anchor;
    engine::Ref<Palette> palette;
    std::vector<engine::Ref<engine::SceneObject>> marks;

    void Fields(engine::FieldVisitor& v) override {
        Component::Fields(v);
        v("speed", speed);
        v("target", target);
        v("peer", peer);
        v("anchor", anchor);
        v("palette", palette);
        v("marks", marks);
    }
    // Empty references are written as "none", so a component created before its references were
    // set would show up in the list instead of crashing the test.
    void OnCreate() override {
        Calls().push_back("create " + sceneObject()->name + " target=" + (target ? target->name : "none") +
                          " peer=" + (peer ? peer->sceneObject()->name : "none"));
    }
    void OnStart() override { Calls().push_back("start " + sceneObject()->name); }
};

// Exists to be the wrong type: the broken scene names it as the component for anchor, which needs
// a Transform.
struct Other : engine::Component {};

}  // namespace scenefile_test

// Registration lets scene text create these types by name. The JSON mostly uses the qualified
// name, while the object Second says plain "Linker" and is expected to resolve too.
ENGINE_REGISTER(scenefile_test::Palette, engine::DataAsset);
ENGINE_REGISTER(scenefile_test::Linker, engine::Component);
ENGINE_REGISTER(scenefile_test::Other, engine::Component);

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace scenefile_test;

// Root (Linker: target -> Root/Child/Leaf, peer -> Child's Linker, anchor -> Child)
//   Child (Linker: target -> Root by id, peer -> Root's Linker), inactive-free
//     Leaf (tag, layer by name)
constexpr const char* kLinkedScene = R"({"objects": [
  {"name": "Root", "id": "root",
   "transform": {"localPosition": {"x": 1, "y": 2, "z": 3}, "localScale": {"x": 2, "y": 2, "z": 2}},
   "components": [{"type": "scenefile_test::Linker",
                   "fields": {"speed": 4.5, "target": {"ref": "Root/Child/Leaf"}, "peer": {"ref": "Root/Child"},
                              "anchor": {"ref": "Root/Child"}, "palette": {"asset": "Warm"},
                              "marks": [{"ref": "Root"}, null, {"id": "root"}]}}],
   "children": [
     {"name": "Child",
      "transform": {"localEulerAngles": {"x": 0, "y": 90, "z": 0}},
      "components": [{"type": "scenefile_test::Linker",
                      "fields": {"target": {"id": "root"}, "peer": {"ref": "Root", "component": "scenefile_test::Linker"}}}],
      "children": [{"name": "Leaf", "tag": "Finish", "layer": "Walls"}]}]},
  {"name": "Second", "active": false, "components": [{"type": "Linker", "enabled": false}]}
]})";

class SceneFileTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        Calls().clear();
        previous = Application::assetsFolder();
        Application::SetAssetsFolder(assets);
        Write("data/Warm.asset.json", R"({"type": "scenefile_test::Palette", "fields": {"colours": 3}})");
    }
    // LoadPrefab hands back the same object on a second call, so loaded prefabs are dropped here,
    // before the next test brings a new folder. The temporary folder is a member and goes only
    // after TearDown has run.
    void TearDown() override {
        SceneFile::UnloadPrefabs();
        Resources::UnloadAll();
        Application::SetAssetsFolder(previous);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::WriteText(assets / name, text).ok());
    }
    fs::path previous;
    engine::testing::TempFolder assets{"scenefile_test"};
};

TEST_F(SceneFileTest, AFileLoadsWholeWithReferencesResolvedBeforeAnyCallback) {
    LogCapture log;
    Result<LoadedHierarchy> loaded = SceneFile::LoadText(kLinkedScene, "linked.scene.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded.value().errorCount, 0);
    EXPECT_EQ(log.Count(LogType::Error), 0);
    ASSERT_EQ(loaded.value().roots.size(), 2u);

    SceneObject* root = loaded.value().roots[0].Get();
    SceneObject* child = root->GetChild(0);
    SceneObject* leaf = child->GetChild(0);
    auto* rootLinker = root->GetComponent<Linker>();
    auto* childLinker = child->GetComponent<Linker>();
    ASSERT_NE(rootLinker, nullptr);
    ASSERT_NE(childLinker, nullptr);
    EXPECT_EQ(rootLinker->speed, 4.5f);
    EXPECT_EQ(rootLinker->target.Get(), leaf);
    // The text gives only the object's path here; the field's own type picks the Linker on it.
    // Child's peer names the component as well, and both forms must work.
    EXPECT_EQ(rootLinker->peer.Get(), childLinker);
    EXPECT_EQ(rootLinker->anchor.Get(), child->transform());
    ASSERT_TRUE(rootLinker->palette);
    EXPECT_EQ(rootLinker->palette->colours, 3);
    // The null entry keeps its slot: the list has 3 entries, Root by path, an empty reference, and
    // Root by id.
    ASSERT_EQ(rootLinker->marks.size(), 3u);
    EXPECT_EQ(rootLinker->marks[0].Get(), root);
    EXPECT_FALSE(rootLinker->marks[1]);
    EXPECT_EQ(rootLinker->marks[2].Get(), root);
    EXPECT_EQ(childLinker->target.Get(), root);
    EXPECT_EQ(childLinker->peer.Get(), rootLinker);

    EXPECT_EQ(root->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_EQ(root->transform()->localScale(), (Vector3{2, 2, 2}));
    EXPECT_NEAR(child->transform()->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_EQ(leaf->tag, "Finish");
    EXPECT_EQ(leaf->layer(), 9);

    // Second is inactive in the text, so its Linker adds neither a create nor a start line to the
    // list compared below.
    SceneObject* second = loaded.value().roots[1].Get();
    EXPECT_FALSE(second->activeSelf());
    EXPECT_FALSE(second->GetComponent<Linker>()->enabled());

    // Every OnCreate saw its references already set, and all of them ran before any OnStart.
    engine.Step(0.02f);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create Root target=Leaf peer=Child",
                                                 "create Child target=Root peer=Root", "start Root", "start Child"}));
}

TEST_F(SceneFileTest, ProblemsAreLoggedWithFileAndPathAndTheRestLoads) {
    // Twelve separate problems, one for each fragment searched for below. The load still succeeds,
    // because a bad field, component or child is reported and skipped instead of ending the load.
    constexpr const char* text = R"({"objects": [
      {"name": "Root", "layer": 40, "active": "yes",
       "components": [{"type": "No::Such::Component"},
                      {"type": "scenefile_test::Palette"},
                      {"type": "scenefile_test::Linker",
                       "fields": {"speed": "fast", "target": {"ref": "Root/Nope"}, "peer": {"id": "ghost"},
                                  "anchor": {"ref": "Root/Kid", "component": "scenefile_test::Other"},
                                  "palette": {"asset": "Cold"}, "marks": "all"}},
                      {"fields": {}}],
       "children": [{"name": "Kid", "components": [{"type": "scenefile_test::Other"}]}, 7]}]})";
    LogCapture log;
    Result<LoadedHierarchy> loaded = SceneFile::LoadText(text, "broken.scene.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    const std::vector<std::string> errors = log.Messages(LogType::Error);
    // Each fragment must occur in exactly one error, which catches a problem reported twice as
    // well as one passed over. "Root[1]" is the number 7 in the children list: it has no name, so
    // its index stands in the path.
    for (const char* fragment : {"layer", "\"active\"", "No::Such::Component", "scenefile_test::Palette", "\"speed\"",
                                 "Root/Nope", "ghost", "scenefile_test::Other", "Cold", "\"marks\"", "\"type\"",
                                 "Root[1]"})
        EXPECT_EQ(log.Count(LogType::Error, fragment), 1) << fragment;
    for (const std::string& e : errors) EXPECT_NE(e.find("broken.scene.json"), std::string::npos) << e;
    EXPECT_EQ(loaded.value().errorCount, 12);

    SceneObject* root = loaded.value().roots[0].Get();
    ASSERT_NE(root, nullptr);
    // Refused values leave the defaults: layer 40 gives 0 and speed "fast" gives 1. Of the four
    // component entries only the Linker is built.
    EXPECT_EQ(root->layer(), 0);
    EXPECT_EQ(root->componentCount(), 2u);  // the transform and the Linker
    EXPECT_EQ(root->GetComponent<Linker>()->speed, 1.0f);
    ASSERT_EQ(root->childCount(), 1u);
    EXPECT_NE(root->GetChild(0)->GetComponent<Other>(), nullptr);
}

TEST_F(SceneFileTest, FilesThatAreNotScenesFailWithoutBuildingAnything) {
    const std::size_t before = SceneManager::GetActiveScene().rootCount();
    for (const char* text : {"", "[]", "{\"objects\": 3}", "{\"objects\": [", "{}"}) {
        Result<LoadedHierarchy> loaded = SceneFile::LoadText(text, "bad.json");
        EXPECT_FALSE(loaded.ok()) << text;
    }
    // A parser that recursed once per bracket could exhaust the stack here; the load has to come
    // back with an ordinary failure.
    EXPECT_FALSE(SceneFile::LoadText(std::string(100000, '[') , "deep.json").ok());
    EXPECT_EQ(SceneManager::GetActiveScene().rootCount(), before);
}

TEST_F(SceneFileTest, APrefabIsAnInactiveTemplateThatInstantiatesWithItsReferencesRemapped) {
    Write("prefabs/Pickup.prefab.json", R"({"objects": [
      {"name": "Pickup", "components": [{"type": "scenefile_test::Linker",
                                         "fields": {"target": {"ref": "Pickup/Glow"}, "palette": {"asset": "Warm"}}}],
       "children": [{"name": "Glow"}]}]})");
    SceneObject* prefab = SceneFile::LoadPrefab("Pickup");
    ASSERT_NE(prefab, nullptr);
    // The template's own flag is on while it counts as inactive in the hierarchy. That hides it
    // from FindObjectOfType and holds back OnCreate, yet a copy comes out active because it takes
    // over the template's own flag.
    EXPECT_TRUE(prefab->activeSelf());
    EXPECT_FALSE(prefab->activeInHierarchy());
    EXPECT_EQ(FindObjectOfType<Linker>(), nullptr);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(SceneFile::LoadPrefab("Pickup"), prefab);

    SceneObject* copy = Instantiate(prefab, Vector3{5, 0, 0}, Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->scene(), &SceneManager::GetActiveScene());
    auto* linker = copy->GetComponent<Linker>();
    // The target must be the copy's child, not the template's Glow; the recorded name below could
    // not tell them apart. The palette lies outside the template, so the copy shares the loaded
    // asset.
    EXPECT_EQ(linker->target.Get(), copy->GetChild(0));
    EXPECT_EQ(linker->palette.Get(), Resources::Load<Palette>("Warm"));
    // No frame has run: OnCreate happens inside Instantiate, with target already filled in.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"create Pickup(Clone) target=Glow peer=none"}));

    LogCapture log;
    EXPECT_EQ(SceneFile::LoadPrefab("Absent"), nullptr);
    EXPECT_EQ(SceneFile::LoadPrefab("../data/Warm"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2);
}

TEST_F(SceneFileTest, SavedHierarchiesLoadBackWithTheSameShapeAndReferences) {
    Result<LoadedHierarchy> first = SceneFile::LoadText(kLinkedScene, "linked.scene.json");
    ASSERT_TRUE(first.ok());
    SceneObject* root = first.value().roots[0].Get();
    // Two siblings of one name: only an id can tell the second apart.
    SceneObject* twinA = SceneObject::Create("Twin", root->transform());
    SceneObject* twinB = SceneObject::Create("Twin", root->transform());
    (void)twinA;
    root->GetComponent<Linker>()->marks = {twinB};

    std::vector<SceneObject*> roots;
    for (auto& r : first.value().roots) roots.push_back(r.Get());
    const std::string text = SceneFile::SaveText(roots);

    // Loading into a second scene leaves the originals alive, so a reference that wrongly led back
    // to them would be non-null, and only the comparisons with root2's own children would show it.
    Scene& other = SceneManager::CreateScene("Copy");
    LogCapture log;
    Result<LoadedHierarchy> second = SceneFile::LoadText(text, "saved", &other);
    ASSERT_TRUE(second.ok()) << second.error();
    EXPECT_EQ(second.value().errorCount, 0) << text;
    SceneObject* root2 = second.value().roots[0].Get();
    EXPECT_EQ(root2->scene(), &other);
    ASSERT_EQ(root2->childCount(), 3u);
    auto* linker2 = root2->GetComponent<Linker>();
    EXPECT_EQ(linker2->target.Get(), root2->GetChild(0)->GetChild(0));
    EXPECT_EQ(linker2->peer.Get(), root2->GetChild(0)->GetComponent<Linker>());
    EXPECT_EQ(linker2->anchor.Get(), root2->GetChild(0)->transform());
    EXPECT_EQ(linker2->palette.Get(), Resources::Load<Palette>("Warm"));
    ASSERT_EQ(linker2->marks.size(), 1u);
    EXPECT_EQ(linker2->marks[0].Get(), root2->GetChild(2));
    EXPECT_EQ(root2->transform()->localPosition(), (Vector3{1, 2, 3}));
    EXPECT_FALSE(second.value().roots[1]->activeSelf());
    // Saving the loaded copy has to give the same text, so what is written, ids included, may not
    // depend on which of the two trees was saved.
    EXPECT_EQ(SceneFile::SaveText(std::vector<SceneObject*>{root2, second.value().roots[1].Get()}), text);
}

TEST_F(SceneFileTest, SceneManagerLoadsSceneFilesByName) {
    Write("scenes/Level.scene.json", kLinkedScene);
    SceneFile::InstallSceneSource();
    SceneManager::LoadScene("Level");
    // The source is global, so it is taken out again for later tests. That can be done at once
    // because the load has finished by the time LoadScene returns.
    SceneManager::SetSceneSource({});
    Scene& level = SceneManager::GetActiveScene();
    EXPECT_EQ(level.name(), "Level");
    ASSERT_EQ(level.rootCount(), 2u);
    EXPECT_EQ(Calls().size(), 2u);
    EXPECT_FALSE(SceneFile::LoadSceneByName("../prefabs/x", level).ok());
    EXPECT_FALSE(SceneFile::LoadSceneByName("Missing", level).ok());
}

}  // namespace
}  // namespace engine
