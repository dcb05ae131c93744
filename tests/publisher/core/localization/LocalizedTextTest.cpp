/*
 * Checks how a localized text works out its value from a raw format or a translated key, its
 * parameters and any texts nested in it. A fake dictionary stands behind a static source function,
 * and the fixture decides through a flag whether that function returns it or null. A change marks
 * a text dirty, its value is worked out again, and listeners are told, once for a whole batch of
 * edits. The fixture starts the core before each test and clears the source before the core goes
 * down.
 */
#include "publisher/core/localization/LocalizedText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/log/Debug.h"
#include "publisher/core/localization/ILocalizationService.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo::Localization {
namespace {

// Knows one key, "menu.title", and answers "?" to others. Tests clear running to imitate a service
// that exists but is not initialized.
class Dictionary : public ILocalizationService {
public:
    bool IsInitialized() const override { return running; }
    void Initialize() override {}
    void Deinitialize() override {}
    std::string Translate(const std::string& key) const override { return key == "menu.title" ? "Hole!" : "?"; }
    void SetActiveLanguage(const std::string&) override {}
    bool running = true;
};

class LocalizedTextTest : public Testing::CoreServicesFixture {
protected:
    void SetUp() override {
        // The core runs (and is stopped again at the end), so that this test leaves no
        // configuration of its own in the core for later tests.
        StartCore(ConfigWith(""));
        // The function reads withService on each call, so a test can switch the service on or off
        // after the text has been made.
        LocalizedEntry::SetLocalizationSource([this]() -> ILocalizationService* { return withService ? &dictionary : nullptr; });
    }
    // The source function holds a pointer to this fixture, so it has to be removed before the
    // fixture is destroyed.
    void TearDown() override {
        LocalizedEntry::SetLocalizationSource(nullptr);
        CoreServicesFixture::TearDown();
    }
    Dictionary dictionary;
    bool withService = false;
};

TEST_F(LocalizedTextTest, ParametersFillTheFormatAndTooFewKeepTheText) {
    LocalizedText text(LocalizedEntry::Raw("{0} of {1}"), {std::string("3"), std::string("10")});
    EXPECT_EQ(text.Value(), "3 of 10");
    EXPECT_EQ(text.Parameters(), (std::vector<std::string>{"3", "10"}));

    engine::LogCapture log;
    // One parameter cannot fill {0} and {1}, so the unformatted text is kept as the value and the
    // error gives the count 1. The key in the message is empty because the entry was made from raw
    // text.
    text.SetParameters({std::string("3")});
    EXPECT_EQ(text.Value(), "{0} of {1}");
    EXPECT_EQ(log.Count(engine::LogType::Error,
                        "Incorrect parameters count (1) in LocalizedText using localized string key \"\". "
                        "FormatException message: "),
              1);
}

TEST_F(LocalizedTextTest, ANestedTextGivesItsOwnValueAndChangesTheOuterOne) {
    auto inner = std::make_shared<LocalizedText>(LocalizedEntry::Raw("{0} coins"), std::vector<LocalizedText::Parameter>{std::string("5")});
    LocalizedText outer(LocalizedEntry::Raw("You won {0}!"), {inner});
    EXPECT_EQ(outer.Value(), "You won 5 coins!");
    std::vector<std::string> updates;
    outer.ValueUpdated.Add([&](const std::string& value) { updates.push_back(value); });
    // Only the inner text is edited. The outer one listens to it, works out its own value again
    // and raises ValueUpdated without being read first.
    inner->SetParameters({std::string("7")});
    EXPECT_EQ(updates, std::vector<std::string>{"You won 7 coins!"});
}

TEST_F(LocalizedTextTest, ABatchEditUpdatesOnce) {
    LocalizedText text(LocalizedEntry::Raw("a"));
    int updates = 0;
    int dirty = 0;
    text.ValueUpdated.Add([&](const std::string&) { ++updates; });
    text.BecameDirty.Add([&] { ++dirty; });
    // Until the matching EndBatchEdit, edits make the text dirty but raise no ValueUpdated. This
    // also avoids working out "{0}-{1}" before its two parameters are set.
    text.BeginBatchEdit();
    text.SetRawString(std::string("{0}-{1}"));
    text.SetParameters({std::string("x"), std::string("y")});
    EXPECT_EQ(updates, 0);
    EXPECT_TRUE(text.IsDirty());
    text.EndBatchEdit();
    EXPECT_EQ(updates, 1);
    // The two edits give two dirty events, so a batch merges value updates but not these.
    EXPECT_EQ(dirty, 2);
    EXPECT_EQ(text.ToString(), "x-y");
}

TEST_F(LocalizedTextTest, NoneForAKeyOrATextWarnsAndStoresEmpty) {
    LocalizedText text(LocalizedEntry::Raw("before"));
    engine::LogCapture log;
    text.SetRawString(std::nullopt);
    EXPECT_EQ(text.Value(), "");
    text.SetLocalizedStringKey(std::nullopt);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Setting null reference as a text. Make sure this was intended!"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Warning, "Setting null reference as a key. Make sure this was intended!"), 1);
}

TEST_F(LocalizedTextTest, AKeyIsTranslatedWhileTheLocalizationServiceRuns) {
    LocalizedText text(LocalizedEntry::Raw("raw"));
    text.SetLocaleKey(std::string("menu.title"));
    // Without the service a key gives the raw string.
    EXPECT_EQ(text.Value(), "raw");
    withService = true;
    // Nothing tells the text that the source has changed, so it must be marked dirty before its
    // value is worked out anew.
    text.MarkDirty();
    EXPECT_EQ(text.Value(), "Hole!");
    // A service that reports itself as not initialized counts like no service, and the raw string
    // comes back.
    dictionary.running = false;
    text.MarkDirty();
    EXPECT_EQ(text.Value(), "raw");
}

}  // namespace
}  // namespace Mirelo::Localization
