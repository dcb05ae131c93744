/*
 * Checks how the settings are put together and read: a platform.json in the data folder is laid
 * over the packaged values, and typed reads fall back when a member is missing or of another kind.
 */
#include "platform/PlatformSettings.h"

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

using PlatformSettingsTest = testing::PlatformFixture;

TEST_F(PlatformSettingsTest, DataFolderFileOverridesMemberByMember) {
    // Written before Load, which reads the file. It names one member of one section and one list
    // of another.
    WriteDataFile("platform.json", R"({"advertisingId": {"limitAdTracking": true}, "packages": {"installed": ["a.b"]}})");
    const engine::JsonNode settings = PlatformSettings::Load();
    const engine::JsonNode advertising = PlatformSettings::Section(settings, "advertisingId");
    EXPECT_TRUE(PlatformSettings::Bool(advertising, "limitAdTracking", false));
    // The members the override does not name keep the packaged values.
    EXPECT_FALSE(PlatformSettings::Text(advertising, "id", "").empty());
    EXPECT_EQ(PlatformSettings::TextList(PlatformSettings::Section(settings, "packages"), "installed"),
              (std::vector<std::string>{"a.b"}));
    EXPECT_TRUE(settings.contains("consent"));
}

TEST_F(PlatformSettingsTest, DamagedOverrideIsLoggedAndIgnored) {
    WriteDataFile("platform.json", "{ not json");
    engine::LogCapture capture;
    const engine::JsonNode settings = PlatformSettings::Load();
    // The damaged file costs one error line and nothing else; the packaged settings still come
    // back.
    EXPECT_EQ(capture.Count(engine::LogType::Error, "platform.json"), 1);
    EXPECT_TRUE(settings.contains("advertisingId"));
}

TEST(PlatformSettingsReadTest, TypedReadsFallBackOnMissingOrOtherKinds) {
    // No kind is converted: the number 3 is not read as text, and the list keeps "a" but drops 1.
    const engine::JsonNode node = engine::JsonNode::parse(R"({"flag": "yes", "delay": 0.5, "name": 3, "list": ["a", 1]})");
    EXPECT_TRUE(PlatformSettings::Bool(node, "flag", true));
    EXPECT_DOUBLE_EQ(PlatformSettings::Number(node, "delay", 9.0), 0.5);
    EXPECT_EQ(PlatformSettings::Text(node, "name", "fallback"), "fallback");
    EXPECT_EQ(PlatformSettings::TextList(node, "list"), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(PlatformSettings::Section(node, "missing").empty());
}

}  // namespace
}  // namespace platform
