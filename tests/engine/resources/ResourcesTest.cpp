/*
 * Tests loading named assets from JSON files and raw text or bytes from the assets folder. Two
 * small asset types are registered by name, the fixture writes files that refer to them, and Load
 * turns a name into one cached object whose fields and references are filled in. The cache is
 * shared by the process, so each test ends by unloading it. The cases separate what is quietly
 * absent, what is damaged and logged, and what loads with warnings.
 */
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "engine/scene/Component.h"
#include "engine/types/Types.h"
#include "tests/support/TempFolder.h"

namespace resources_test {

// The base Fields runs first so that DataAsset's own fields are visited too. The string passed
// with a member is its key in the JSON.
struct Icon : engine::DataAsset {
    std::string file;
    void Fields(engine::FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("file", file);
    }
};

// The default speed of 1 matters: it is what remains when a file holds an unusable value. A
// fallback may point to the same asset, which tests self-reference.
struct Tuning : engine::DataAsset {
    float speed = 1;
    std::vector<int> levels;
    engine::Ref<Icon> icon;
    engine::Ref<Tuning> fallback;
    void Fields(engine::FieldVisitor& v) override {
        DataAsset::Fields(v);
        v("speed", speed);
        v("levels", levels);
        v("icon", icon);
        v("fallback", fallback);
    }
};

// Registered but not derived from DataAsset, so a file naming it has a known type that still must
// not load.
struct NotAnAsset : engine::Component {};

}  // namespace resources_test

// Registration lets the loader create a type from the name in a file. Both
// "resources_test::Tuning" and the dotted "resources_test.Icon" are understood.
ENGINE_REGISTER(resources_test::Icon, engine::DataAsset);
ENGINE_REGISTER(resources_test::Tuning, engine::DataAsset);
ENGINE_REGISTER(resources_test::NotAnAsset, engine::Component);

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace resources_test;

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = Application::assetsFolder();
        Application::SetAssetsFolder(assets);
        // Tuning refers to Coin, which is written after it. That works because the reference is
        // resolved when a test loads Tuning.
        Write("data/Tuning.asset.json",
              R"({"type": "resources_test::Tuning",
                  "fields": {"speed": 2.5, "levels": [1, 2, 3], "icon": {"asset": "icons/Coin"},
                             "fallback": {"asset": "Tuning"}}})");
        Write("data/icons/Coin.asset.json", R"({"type": "resources_test.Icon", "fields": {"file": "coin.png"}})");
    }
    void TearDown() override {
        // The cached assets came from the temporary folder and would still answer to their names
        // in later tests.
        Resources::UnloadAll();
        Application::SetAssetsFolder(previous);
    }
    void Write(const std::string& name, const std::string& text) {
        ASSERT_TRUE(Files::WriteText(assets / name, text).ok());
    }
    fs::path previous;
    engine::testing::TempFolder assets{"resources_test"};
};

TEST_F(ResourcesTest, ADataAssetIsLoadedOnceWithItsFieldsAndAssetReferences) {
    // The name is the path below data/ without ".asset.json".
    Tuning* tuning = Resources::Load<Tuning>("Tuning");
    ASSERT_NE(tuning, nullptr);
    EXPECT_EQ(tuning->name, "Tuning");
    EXPECT_EQ(tuning->speed, 2.5f);
    EXPECT_EQ(tuning->levels, (std::vector<int>{1, 2, 3}));
    ASSERT_TRUE(tuning->icon);
    EXPECT_EQ(tuning->icon->file, "coin.png");
    // The asset's own name is just the last part of its path, while look-ups and saved references
    // use the full "icons/Coin".
    EXPECT_EQ(tuning->icon->name, "Coin");
    EXPECT_EQ(tuning->fallback.Get(), tuning);  // an asset may name itself without looping
    EXPECT_EQ(Resources::Load<Icon>("icons/Coin"), tuning->icon.Get());
    EXPECT_EQ(Resources::Load<Tuning>("Tuning"), tuning);
    EXPECT_EQ(Resources::NameOf(tuning), "Tuning");

    JsonNode saved = Resources::SaveAsset(*tuning);
    EXPECT_EQ(saved["type"], "resources_test::Tuning");
    EXPECT_EQ(saved["fields"]["icon"]["asset"], "icons/Coin");

    // UnloadAll destroys the assets. A Ref notices and turns empty, but raw pointers such as
    // tuning must not be used after it.
    Ref<Tuning> held = tuning;
    Resources::UnloadAll();
    EXPECT_FALSE(held);
}

TEST_F(ResourcesTest, MissingOrMistypedAssetsGiveNoneAndOnlyDamageIsLogged) {
    LogCapture log;
    EXPECT_EQ(Resources::Load<Tuning>("Nothing"), nullptr);
    EXPECT_EQ(Resources::Load<Icon>("Tuning"), nullptr);  // exists, but is not an Icon
    // Asking for an absent name, or for the wrong type, counts as a normal question and logs no
    // error.
    EXPECT_EQ(log.Count(LogType::Error), 0);

    // Four kinds of damage: cut-off JSON, a type that is no asset, an unregistered type and no
    // type at all. The loop adds two names that lead out of the folder.
    Write("data/Broken.asset.json", R"({"type": "resources_test::Tuning", "fields": )");
    Write("data/Component.asset.json", R"({"type": "resources_test::NotAnAsset"})");
    Write("data/Unknown.asset.json", R"({"type": "No::Such::Type"})");
    Write("data/Untyped.asset.json", R"({"fields": {}})");
    for (const char* name : {"Broken", "Component", "Unknown", "Untyped", "../data/Tuning", "/etc/passwd"}) {
        // Cleared per name, so an error from one cannot satisfy the check for the next.
        log.Clear();
        EXPECT_EQ(Resources::LoadAsset(name), nullptr) << name;
        EXPECT_GE(log.Count(LogType::Error), 1) << name;
    }
    // A damaged asset is reported once, not on every look-up.
    log.Clear();
    // The failed load is remembered, so this look-up gives null without reporting again.
    EXPECT_EQ(Resources::LoadAsset("Broken"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(ResourcesTest, WrongFieldsWarnAndTheRestLoads) {
    Write("data/Odd.asset.json",
          R"({"type": "resources_test::Tuning", "fields": {"speed": "fast", "levels": [4], "icon": {"asset": "Gone"}}})");
    LogCapture log;
    Tuning* odd = Resources::Load<Tuning>("Odd");
    ASSERT_NE(odd, nullptr);
    // Text cannot fill a float, so the default stays. The warning names the field, as the one for
    // the missing icon names the asset, and the levels still load.
    EXPECT_EQ(odd->speed, 1.0f);
    EXPECT_EQ(odd->levels, (std::vector<int>{4}));
    EXPECT_FALSE(odd->icon);
    EXPECT_EQ(log.Count(LogType::Warning, "\"speed\""), 1);
    EXPECT_EQ(log.Count(LogType::Warning, "\"Gone\""), 1);
}

TEST_F(ResourcesTest, AssetsAddedAtRunTimeAreFoundByName) {
    auto made = std::make_unique<Icon>();
    made->file = "runtime.png";
    // Add takes ownership, sets the asset's name and returns a pointer to the stored object, which
    // the cast turns back into an Icon. No file exists for it, so the look-up is answered from
    // memory.
    Icon* icon = static_cast<Icon*>(Resources::Add("Runtime", std::move(made)));
    EXPECT_EQ(Resources::Load<Icon>("Runtime"), icon);
    EXPECT_EQ(icon->name, "Runtime");
}

TEST_F(ResourcesTest, TextAndBytesAreFoundWithOrWithoutTheirExtension) {
    Write("Core/config.json", R"({"a": 1})");
    Write("texts/hello.txt", "hello");
    // The explicit length states that the file holds exactly two bytes.
    Write("blob.bytes", std::string("\x01\x02", 2));
    EXPECT_EQ(Resources::LoadText("Core/config.json").value_or(""), R"({"a": 1})");
    // Without an extension the loader finds the .json file, and below likewise the .txt and .bytes
    // files.
    EXPECT_EQ(Resources::LoadText("Core/config").value_or(""), R"({"a": 1})");
    EXPECT_EQ(Resources::LoadText("texts/hello").value_or(""), "hello");
    EXPECT_EQ(Resources::LoadBytes("blob").value_or({}), (std::vector<std::uint8_t>{1, 2}));
    EXPECT_FALSE(Resources::LoadText("texts/absent").ok());
    Result<std::string> hostile = Resources::LoadText("../resources_test_x/secret");
    ASSERT_FALSE(hostile.ok());
    // The wording tells a name that leaves the folder apart from a file that simply is not there.
    EXPECT_NE(hostile.error().find("refused"), std::string::npos) << hostile.error();
}

}  // namespace
}  // namespace engine
