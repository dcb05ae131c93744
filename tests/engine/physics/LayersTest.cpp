/*
 * Checks how the layer table is filled from the project file or from JSON text, and what then
 * comes out of the name lookups, masks and ignored pairs. The table is static, so what one test
 * loads would be seen by the next; the fixture puts the defaults back after each test. The
 * malformed cases rely on that, since they look for the default layers to show that nothing was
 * replaced.
 */
#include "engine/physics/Layers.h"

#include <gtest/gtest.h>

#include "engine/log/Debug.h"

namespace engine {
namespace {

class LayersTest : public ::testing::Test {
protected:
    void TearDown() override { Layers::ResetToDefaults(); }
};

TEST_F(LayersTest, TheProjectFileNamesTheGameLayers) {
    ASSERT_TRUE(Layers::LoadFromFile(HOLE_SOURCE_DIR "/assets/project.json").ok());
    for (const char* name : {"Default", "Collect", "Walls", "CollectBlocker", "Floor", "Hole", "UI"}) {
        EXPECT_GE(Layers::NameToLayer(name), 0) << name;
    }
    EXPECT_EQ(Layers::NameToLayer("Collect"), 8);  // the magnet's mask is 256
    // Each name adds the bit of its layer: 9 and 10 give 512 + 1024 = 1536.
    EXPECT_EQ(Layers::GetMask("Walls", "CollectBlocker"), (1u << 9) | (1u << 10));
    EXPECT_EQ(Layers::LayerToName(8), "Collect");
    EXPECT_TRUE(Layers::GetIgnoreCollision(Layers::NameToLayer("UI"), 8));
    EXPECT_TRUE(Layers::GetIgnoreCollision(8, Layers::NameToLayer("UI"))) << "the matrix is symmetric";
    EXPECT_FALSE(Layers::GetIgnoreCollision(8, 9));
}

TEST_F(LayersTest, ReadsNamesAndIgnoredPairs) {
    ASSERT_TRUE(Layers::LoadFromJson(R"({"layers": {"Default": 0, "Rocks": 3, "Birds": 31},
                                         "collisionMatrix": {"ignore": [["Rocks", "Birds"]]}})").ok());
    EXPECT_EQ(Layers::NameToLayer("Rocks"), 3);
    EXPECT_EQ(Layers::NameToLayer("Collect"), -1) << "a loaded file replaces the whole table";
    EXPECT_EQ(Layers::LayerToName(4), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
    // A name the table doesn't hold adds no bit, so only bit 31 is left.
    EXPECT_EQ(Layers::GetMask("Birds", "Nobody"), 1u << 31);
    EXPECT_TRUE(Layers::GetIgnoreCollision(31, 3));
    // Ignoring the pair clears just bit 31 in the mask of layer 3; the other 31 bits stay set.
    EXPECT_EQ(Layers::CollisionMask(3), ~(1u << 31));
}

TEST_F(LayersTest, AMalformedFileIsLoggedAndChangesNothing) {
    const char* cases[] = {
        "not json",
        "[1, 2]",
        R"({"collisionMatrix": {}})",
        R"({"layers": {"Rocks": 32}})",
        R"({"layers": {"Rocks": 1.5}})",
        R"({"layers": {"Rocks": 3, "Stones": 3}})",
        R"({"layers": {"Rocks": 3}, "collisionMatrix": {"ignore": [["Rocks", "Clouds"]]}})",
        R"({"layers": {"Rocks": 3}, "collisionMatrix": {"ignore": [["Rocks"]]}})",
    };
    for (const char* text : cases) {
        // A new capture for each text keeps the count of one error from including those of earlier
        // cases.
        LogCapture capture;
        EXPECT_FALSE(Layers::LoadFromJson(text).ok()) << text;
        EXPECT_EQ(capture.Count(LogType::Error), 1) << text;
        EXPECT_EQ(Layers::NameToLayer("Collect"), 8) << text;
        // Several texts give "Rocks" a valid number before the faulty part, so this also shows
        // that no half-read table is kept.
        EXPECT_EQ(Layers::NameToLayer("Rocks"), -1) << text;
    }
    LogCapture capture;
    EXPECT_FALSE(Layers::LoadFromFile("/nonexistent/project.json").ok());
    EXPECT_EQ(capture.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine
