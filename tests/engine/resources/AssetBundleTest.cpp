/*
 * Tests opening asset bundles in the background. A request reads its file chunk by chunk as the
 * engine steps, then parses it and registers the bundle under the name written in the JSON. Each
 * test writes bundle text to a temporary folder, steps frames until the request is done and then
 * looks at the request and at the registry of loaded bundles. A request that fails or is aborted
 * must end without a bundle and leave nothing registered.
 */
#include "engine/resources/AssetBundle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/Files.h"
#include "engine/scene/SceneObject.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/TempFolder.h"

namespace engine {
namespace {

class AssetBundleTest : public testing::EngineFixture {
protected:
    // The registry outlives the fixture, so a bundle left loaded would make a later test's open of
    // the same name fail.
    void TearDown() override { AssetBundle::UnloadAllAssetBundles(); }

    // Uses EXPECT, not ASSERT, because a fatal assertion can only be used in a function that
    // returns void.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto path = folder / name;
        EXPECT_TRUE(Files::WriteText(path, text).ok());
        return path;
    }
    // Runs frames until the request ends (at most `limit`), recording the progress seen.
    int RunUntilDone(const AssetBundleCreateRequest& request, std::vector<float>& progress, int limit = 100) {
        // Returns the number of frames stepped, which is 0 for a request that is already done. The
        // limit stops a stuck request from hanging the test. Progress values are appended, so a
        // reused vector keeps the earlier ones.
        int frames = 0;
        while (!request.isDone() && frames < limit) {
            engine.Step(1.0f / 60.0f);
            progress.push_back(request.progress());
            ++frames;
        }
        return frames;
    }

    testing::TempFolder folder{"asset-bundle"};
};

// The padding only lengthens the file, to make reading take more chunks. The one prefab is a root
// with a single child.
std::string BundleText(const std::string& name, std::size_t padding = 0) {
    return R"({"name": ")" + name + R"(", "padding": ")" + std::string(padding, 'x') +
           R"(", "prefabs": {"Badge": {"name": "Badge", "children": [{"name": "Star"}]}}})";
}

TEST_F(AssetBundleTest, OpensOverFramesWithRisingProgressAndRegistersByName) {
    // Three chunks of reading, then the parse.
    const auto path = Write("icons.bundle", BundleText("Icons", 2 * AssetBundleCreateRequest::kChunkBytes + 10));
    auto request = AssetBundle::LoadFromFileAsync(path);
    EXPECT_FALSE(request->isDone());
    EXPECT_EQ(AssetBundle::GetLoaded("Icons"), nullptr);

    std::vector<float> progress;
    // The padding of two chunks plus 10 bytes and the JSON around it spill into a third chunk, so
    // three frames read and a fourth parses.
    EXPECT_EQ(RunUntilDone(*request, progress), 4);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_LT(progress[0], progress[1]);
    EXPECT_LT(progress[1], progress[2]);
    // All bytes are read by now but the parse is still to come, so progress must not yet claim 1.
    EXPECT_LT(progress[2], 1.0f);
    EXPECT_EQ(progress[3], 1.0f);

    ASSERT_NE(request->assetBundle(), nullptr);
    EXPECT_TRUE(request->error().empty());
    EXPECT_EQ(AssetBundle::GetLoaded("Icons"), request->assetBundle());
    EXPECT_EQ(request->assetBundle()->GetAllAssetNames(), std::vector<std::string>{"Badge"});

    auto made = request->assetBundle()->Instantiate("Badge");
    ASSERT_TRUE(made.ok()) << made.error();
    // Star is a child of Badge, so it is not listed among the roots.
    ASSERT_EQ(made->roots.size(), 1u);
    EXPECT_EQ(made->roots[0]->name, "Badge");
    EXPECT_FALSE(request->assetBundle()->Instantiate("Missing").ok());
}

// Two different files clash here because the name inside them counts, not the path.
TEST_F(AssetBundleTest, ASecondOpenOfALoadedNameIsRefusedUntilUnloaded) {
    const auto first = Write("a.bundle", BundleText("Shared"));
    const auto second = Write("b.bundle", BundleText("Shared"));
    std::vector<float> progress;
    auto opened = AssetBundle::LoadFromFileAsync(first);
    RunUntilDone(*opened, progress);
    ASSERT_NE(opened->assetBundle(), nullptr);

    auto refused = AssetBundle::LoadFromFileAsync(second);
    RunUntilDone(*refused, progress);
    EXPECT_EQ(refused->assetBundle(), nullptr);
    EXPECT_NE(refused->error().find("already loaded"), std::string::npos) << refused->error();
    EXPECT_EQ(AssetBundle::GetLoaded("Shared"), opened->assetBundle());

    // Unloading frees the name at once, yet the request still hands out the bundle object, which
    // can be asked for its state but no longer instantiates.
    opened->assetBundle()->Unload(true);
    EXPECT_FALSE(opened->assetBundle()->isLoaded());
    EXPECT_EQ(AssetBundle::GetLoaded("Shared"), nullptr);
    EXPECT_FALSE(opened->assetBundle()->Instantiate("Badge").ok());
    auto again = AssetBundle::LoadFromFileAsync(second);
    RunUntilDone(*again, progress);
    EXPECT_NE(again->assetBundle(), nullptr);
}

TEST_F(AssetBundleTest, BadFilesEndTheRequestWithAnErrorAndNoBundle) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "{oops"},
        {"no name", R"({"prefabs": {}})"},
        {"empty name", R"({"name": ""})"},
        {"prefabs not an object", R"({"name": "X", "prefabs": [1]})"},
        {"empty file", ""},
    };
    for (const auto& [label, text] : cases) {
        // The cases reuse one file name, which works because each request has ended before the
        // next write.
        auto request = AssetBundle::LoadFromFileAsync(Write("bad.bundle", text));
        std::vector<float> progress;
        RunUntilDone(*request, progress);
        EXPECT_TRUE(request->isDone()) << label;
        EXPECT_EQ(request->assetBundle(), nullptr) << label;
        EXPECT_FALSE(request->error().empty()) << label;
    }
    auto missing = AssetBundle::LoadFromFileAsync(folder / "missing.bundle");
    // A missing file is noticed when the request is made, so no frame has to run.
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->error().empty());
    EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
}

TEST_F(AssetBundleTest, AbortEndsAtOnceWithoutRegistering) {
    auto request = AssetBundle::LoadFromFileAsync(Write("icons.bundle", BundleText("Icons")));
    request->Abort();
    EXPECT_TRUE(request->isDone());
    std::vector<float> progress;
    RunUntilDone(*request, progress, 3);
    // RunUntilDone steps no frame here because the request is already done. These frames give a
    // read that was not really cancelled the chance to register its bundle.
    engine.RunFrames(3);
    EXPECT_EQ(request->assetBundle(), nullptr);
    EXPECT_EQ(AssetBundle::GetLoaded("Icons"), nullptr);
}

}  // namespace
}  // namespace engine
