/*
 * Packages small JSON documents in a temporary folder and checks how they are loaded, read through
 * typed nodes and changed by patches. A node type passes its members to a visitor under their JSON
 * names, so one list serves reading and patching. ConfigTools keeps the loaded configuration in
 * static state, so tests that use it create a ConfigTestFolders first, which clears that state at
 * both ends. A restart drops the cache and reads the files again, which tells a change held in
 * memory from one that was stored.
 */
#include "publisher/core/config/ConfigTools.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/config/CoreConfigNodes.h"
#include "publisher/core/json/JsonText.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"

namespace Mirelo {
namespace {

using Testing::ConfigTestFolders;

// The defaults of volume and track differ from the values in kDocument, so an assertion on either
// can tell a loaded node from a default one.
struct AudioNode : JsonConfigNode {
    static constexpr const char* ConfigKey = "audio";
    float volume = 1.0f;
    std::string track = "theme";
    bool muted = false;
    template <class V>
    void Fields(V& v) {
        v("volume", volume);
        v("track", track);
        v("muted", muted);
    }
};

// Has no ConfigKey, so it can only be read with an explicit key. The audio section holds no
// "channels", so the default of 2 stays.
struct OtherAudioNode {
    int channels = 2;
    template <class V>
    void Fields(V& v) {
        v("channels", channels);
    }
};

struct GridNode : JsonConfigNode {
    static constexpr const char* ConfigKey = "grid";
    // The length is part of the type: a patch can replace elements 0 and 1, but there is no room
    // for an index 2.
    std::array<int, 2> cells{};
    std::string name;
    int speed = 0;
    template <class V>
    void Fields(V& v) {
        v("cells", cells);
        v("name", name);
        v("speed", speed);
    }
};

// Numbers and booleans are written as quoted text on purpose: the typed readers must convert them,
// "0.5" to 0.5f for instance, while GetString gives the text itself.
constexpr const char* kDocument = R"({"audio":{"volume":"0.5","track":"menu","muted":"false"},"servicesFacade":{"waitForRemoteConfig":"true"}})";

// ---- Loading the packaged document ---------------------------------------------------------------

TEST(ConfigToolsLoadTest, ThePackagedDocumentLoadsAndPassesItsDigestCheck) {
    ConfigTestFolders folders;
    // Replaces the empty temporary assets folder with the source tree's own. It must come before
    // the load; the destructor of `folders` puts the earlier folder back.
    engine::Application::SetAssetsFolder(std::filesystem::path(HOLE_SOURCE_DIR) / "assets");
    auto config = ConfigTools::LoadConfig(true);
    EXPECT_TRUE(ConfigTools::IsConfigFileUnchanged());
    auto facade = config->GetConfigNode<ServicesFacadeConfigNode>();
    EXPECT_TRUE(facade->initializeCoreAutomatically);
    EXPECT_EQ(facade->servicesConfig.componentHostServiceType, "Mirelo.ComponentHostService");
    EXPECT_FALSE(config->GetConfigNode<DiagnosticsConfig>()->throwExceptions);
}

struct PackagingCase {
    // Becomes the suffix of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
    // When true, `digest` isn't used for packaging: PackageCompressed writes the matching digest
    // itself.
    bool compressed;
    const char* digest;  // "" = the text's own digest, "none" = no digest file
    bool unchanged;
};

class ConfigToolsPackagingTest : public ::testing::TestWithParam<PackagingCase> {};

TEST_P(ConfigToolsPackagingTest, TheDocumentIsUsedAndTheDigestCheckReported) {
    const PackagingCase& c = GetParam();
    ConfigTestFolders folders;
    if (c.compressed) {
        folders.PackageCompressed(kDocument);
    } else {
        // For "none" an empty digest is passed, so the matching one is written first and deleted
        // just below. That row then differs from "plain" only in the missing file.
        folders.PackagePlain(kDocument, std::string(c.digest) == "none" ? "" : c.digest);
    }
    if (std::string(c.digest) == "none") folders.RemoveDigest();
    auto config = ConfigTools::LoadConfig(true);
    EXPECT_EQ(ConfigTools::IsConfigFileUnchanged(), c.unchanged);
    // A changed document is still the one in use.
    auto audio = config->GetConfigNode<AudioNode>();
    EXPECT_FLOAT_EQ(audio->volume, 0.5f);
    EXPECT_EQ(audio->track, "menu");
}

// A missing digest file counts as changed, just like a wrong one, yet volume must read 0.5 in both
// rows.
INSTANTIATE_TEST_SUITE_P(Cases, ConfigToolsPackagingTest,
                         ::testing::Values(PackagingCase{"plain", false, "", true},
                                           PackagingCase{"gzip", true, "", true},
                                           PackagingCase{"wrongDigest", false, "0123456789abcdef0123456789abcdef", false},
                                           PackagingCase{"noDigest", false, "none", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigToolsLoadTest, MissingAndDamagedDocumentsGiveDefaults) {
    ConfigTestFolders folders;
    {
        engine::LogCapture log;
        auto config = ConfigTools::LoadConfig(true);
        EXPECT_EQ(log.Count(engine::LogType::Warning, "Local config not found"), 1);
        EXPECT_TRUE(config->GetConfigNode<ServicesFacadeConfigNode>()->initializeCoreAutomatically);
    }
    // The text breaks off after "volume":, so parsing fails. Its digest still matches, which
    // leaves the syntax as the only thing wrong with it.
    folders.PackagePlain(R"({"audio": {"volume": )");
    {
        engine::LogCapture log;
        // The cache is not reset between the two loads, so this one must notice the newly packaged
        // file by itself.
        auto config = ConfigTools::LoadConfig(true);
        EXPECT_GE(log.Count(engine::LogType::Error, "Corrupted config file. Check config.json."), 1);
        EXPECT_FLOAT_EQ(config->GetConfigNode<AudioNode>()->volume, 1.0f);
    }
}

// ---- Typed nodes ------------------------------------------------------------------------------------

TEST(ConfigNodeTest, ReadersShareOneNodeAndAMismatchedTypeGetsAFreshOne) {
    Config config(JsonParser::Parse(kDocument));
    auto first = config.GetConfigNode<AudioNode>();
    EXPECT_EQ(config.GetConfigNode<AudioNode>("audio"), first);

    // A missing key gives the same default object while it is alive.
    auto missing = config.GetConfigNode<AudioNode>("absent");
    EXPECT_EQ(config.GetConfigNode<AudioNode>("absent"), missing);
    EXPECT_EQ(missing->track, "theme");

    engine::LogCapture log;
    // The cached object under "audio" is an AudioNode and can't be handed out as another type. The
    // caller gets a default object and an error is logged, but the cached node keeps its place for
    // later readers.
    auto other = config.GetConfigNode<OtherAudioNode>("audio");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->channels, 2);
    EXPECT_EQ(log.Count(engine::LogType::Error, "is incompatible with instance cache"), 1);
    EXPECT_EQ(config.GetConfigNode<AudioNode>(), first);
}

TEST(ConfigNodeTest, APatchChangesOnlyTheFieldsItNamesAndNeverGrowsAnArray) {
    Config config(JsonParser::Parse(R"({"grid":{"cells":[1,2],"name":"a","speed":3}})"));
    auto grid = config.GetConfigNode<GridNode>();
    ASSERT_EQ(grid->cells, (std::array<int, 2>{1, 2}));
    grid->speed = 99;  // changed by the program since it was read

    // Stays open over the three updates below, so each count includes what the earlier ones
    // logged.
    engine::LogCapture log;
    // Written as an object, the array patch addresses elements by index: {"1":7} turns {1,2} into
    // {1,7}.
    config.Update(*JsonParser::Parse(R"({"grid":{"name":"b","cells":{"1":7}}})"));
    EXPECT_EQ(grid->name, "b");
    EXPECT_EQ(grid->cells, (std::array<int, 2>{1, 7}));
    // Reading the whole section again would have brought back 3; the patch doesn't name speed, so
    // the program's own value stays.
    EXPECT_EQ(grid->speed, 99);

    // An index past the array's length leaves the whole array as it was.
    config.Update(*JsonParser::Parse(R"({"grid":{"cells":[5,6,8]}})"));
    // Index 2 is out of range, and even the fitting values 5 and 6 are not taken over.
    EXPECT_EQ(grid->cells, (std::array<int, 2>{1, 7}));
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "Dynamic expansion of arrays is not supported through reflection. Array will not be updated!"),
              1);

    // A key that names no field is reported, and the rest of the patch still applies.
    config.Update(*JsonParser::Parse(R"({"grid":{"nosuch":"1","speed":"4"}})"));
    EXPECT_EQ(grid->speed, 4);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Could not find field `nosuch` for object of type <"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Could not find field `speed`"), 0);
}

// ---- Patches ----------------------------------------------------------------------------------------

class ConfigPatchTest : public ::testing::Test {
protected:
    // Only packages the document; each test loads it itself. The fixture is built anew for each
    // test, so no patch carries over.
    void SetUp() override { folders.PackagePlain(kDocument); }
    ConfigTestFolders folders;
};

TEST_F(ConfigPatchTest, APermanentPatchUpdatesLiveNodesAndSurvivesARestart) {
    auto config = ConfigTools::LoadConfig();
    auto audio = config->GetConfigNode<AudioNode>();
    int updates = 0;
    audio->UpdatedExternally.Add([&] { ++updates; });

    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25","extra":"1"}})", true).ok());
    EXPECT_FLOAT_EQ(audio->volume, 0.25f);
    // The patch names two keys of the section, but the node reports a single update.
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(folders.DataFileExists(ConfigTools::LastPatchFileName));
    // The counter-patch restores the packaged value, and null for the key the document lacked.
    auto counter = JsonParser::Parse(folders.DataFile(ConfigTools::LastCounterPatchFileName));
    EXPECT_EQ(counter->GetProperty("audio/volume")->Value(), "0.5");
    EXPECT_EQ(counter->GetProperty("audio/extra")->Value(), "null");

    auto restarted = ConfigTestFolders::Restart();
    EXPECT_FLOAT_EQ(restarted->GetConfigNode<AudioNode>()->volume, 0.25f);
    // The stored patch is laid over the packaged document, so a key it doesn't name keeps its
    // packaged value.
    EXPECT_EQ(restarted->GetString("audio/track"), "menu");
}

TEST_F(ConfigPatchTest, ASecondPatchUndoesTheKeysOnlyTheFirstTouched) {
    ConfigTools::LoadConfig();
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25"}})", true).ok());
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"track":"boss"}})", true).ok());
    // The list is evaluated left to right: the patched configuration in memory is fetched before
    // Restart drops the cache. Both must show volume back at 0.5, as a new permanent patch
    // replaces the last one instead of adding to it.
    for (const auto& config : {ConfigTools::LoadConfig(), ConfigTestFolders::Restart()}) {
        EXPECT_EQ(config->GetString("audio/volume"), "0.5");
        EXPECT_EQ(config->GetString("audio/track"), "boss");
    }
    // The same text again changes nothing.
    EXPECT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"track":"boss"}})", true).ok());
    EXPECT_EQ(ConfigTools::LoadConfig()->GetString("audio/volume"), "0.5");
}

TEST_F(ConfigPatchTest, AMalformedPatchIsRefusedAndTheOldConfigurationKept) {
    auto config = ConfigTools::LoadConfig();
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25"}})", true).ok());
    const std::string storedPatch = folders.DataFile(ConfigTools::LastPatchFileName);

    // No JSON at all, a missing colon, and a bracket that closes an object. A patch is already in
    // force, so a refusal that undid it would show as 0.5 instead of 0.25.
    for (const char* malformed : {"not json at all", R"({"audio" {"volume": "0"}})", R"({"audio":{"volume":"0"]})"}) {
        engine::LogCapture log;
        EXPECT_FALSE(ConfigTools::ApplyPatch(malformed, true).ok()) << malformed;
        EXPECT_EQ(log.Count(engine::LogType::Error, "Unable to apply patch. Invalid json format."), 1) << malformed;
    }
    EXPECT_EQ(config->GetString("audio/volume"), "0.25");
    EXPECT_EQ(folders.DataFile(ConfigTools::LastPatchFileName), storedPatch);
    EXPECT_EQ(ConfigTestFolders::Restart()->GetString("audio/volume"), "0.25");
}

TEST_F(ConfigPatchTest, ANewBuildDropsTheStoredPatch) {
    ConfigTools::LoadConfig();
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25"}})", true).ok());
    // Changes both the document and its digest while the data folder still holds the patch made
    // for the old one.
    folders.PackagePlain(R"({"audio":{"volume":"0.75"}})");

    auto config = ConfigTestFolders::Restart();
    EXPECT_EQ(config->GetString("audio/volume"), "0.75");
    EXPECT_FALSE(folders.DataFileExists(ConfigTools::LastPatchFileName));
    EXPECT_FALSE(folders.DataFileExists(ConfigTools::LastCounterPatchFileName));
    EXPECT_EQ(engine::PreferenceStore::Current().GetString(ConfigTools::LastPatchIdKey), "");
}

TEST_F(ConfigPatchTest, AMissingCounterPatchStopsTheMerge) {
    ConfigTools::LoadConfig();
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25"}})", true).ok());
    // Without this file the first patch's keys can't be put back, so the next patch is refused and
    // 0.25 stays in force, not 0.1.
    std::filesystem::remove(folders.Data() / std::string(ConfigTools::LastCounterPatchFileName));
    engine::LogCapture log;
    EXPECT_FALSE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.1"}})", true).ok());
    EXPECT_EQ(log.Count(engine::LogType::Error, "Can't load last patch's counter-patch."), 1);
    EXPECT_EQ(ConfigTools::LoadConfig()->GetString("audio/volume"), "0.25");
}

TEST_F(ConfigPatchTest, ATemporaryPatchIsNotStored) {
    ConfigTools::LoadConfig();
    ASSERT_TRUE(ConfigTools::ApplyPatch(R"({"audio":{"volume":"0.25"}})", false).ok());
    // The patch lives only in the cached configuration, so this load sees 0.25 and the restart
    // below falls back to the packaged 0.5.
    EXPECT_EQ(ConfigTools::LoadConfig()->GetString("audio/volume"), "0.25");
    EXPECT_FALSE(folders.DataFileExists(ConfigTools::LastPatchFileName));
    EXPECT_EQ(ConfigTestFolders::Restart()->GetString("audio/volume"), "0.5");
}

}  // namespace
}  // namespace Mirelo
