/*
 * Checks how the device's locale becomes a culture and a region, and how the application's legal
 * links are then chosen by language. A fake Java locale class feeds the locale provider, which
 * keeps its result in static state. The metadata service reads its links from a packaged
 * configuration and consults that static culture when a link is asked for. Since culture, region
 * and identifier source are all static, the fixtures put them back after each test.
 */
#include "publisher/core/metadata/ApplicationMetadataService.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "publisher/core/metadata/SystemLocaleProvider.h"
#include "tests/publisher/core/config/ConfigTestFolders.h"

namespace Mirelo {
namespace {

// ---- SystemLocaleProvider ------------------------------------------------------------------------

// A java.util.Locale whose default locale the test chooses (none for a missing one).
class FakeLocaleClass : public engine::JavaInstance {
public:
    // Without a locale, getDefault returns an empty Java object, the counterpart of a Java null.
    // The released counter is shared with the locales handed out.
    FakeLocaleClass(std::optional<std::pair<std::string, std::string>> locale, std::shared_ptr<int> released)
        : JavaInstance("java.util.Locale") {
        // Each call makes a new locale object, so the counter grows by one for each locale that is
        // let go.
        Method("getDefault", [locale, released]() -> engine::JavaObject {
            if (!locale) return engine::JavaObject();
            return engine::JavaObject(std::make_shared<FakeLocale>(locale->first, locale->second, released));
        });
    }

private:
    class FakeLocale : public engine::JavaInstance {
    public:
        FakeLocale(std::string language, std::string country, std::shared_ptr<int> released)
            : JavaInstance("java.util.Locale"), released_(std::move(released)) {
            Method("getLanguage", [language] { return language; });
            Method("getCountry", [country] { return country; });
        }
        // Runs when the last reference goes, which shows that the provider does not hold on to the
        // Java object.
        ~FakeLocale() override { ++*released_; }

    private:
        std::shared_ptr<int> released_;
    };
};

class SystemLocaleProviderTest : public ::testing::Test {
protected:
    // Culture and region are static in the provider and would otherwise carry over into the next
    // test.
    void TearDown() override {
        SystemLocaleProvider::SetCultureInfo(CultureInfo::InvariantCulture());
        SystemLocaleProvider::SetRegionInfo(RegionInfo::CurrentRegion());
    }

    // The fake class is installed just for this scope, so Initialize has to run before the
    // function returns. The counter is copied into the lambda as a shared pointer, which spares it
    // a pointer to the fixture.
    void ReadLocale(std::optional<std::pair<std::string, std::string>> locale) {
        engine::ScopedJavaClass fake("java.util.Locale", [locale, released = released] {
            return std::make_shared<FakeLocaleClass>(locale, released);
        });
        SystemLocaleProvider::Initialize();
    }

    std::shared_ptr<int> released = std::make_shared<int>(0);
};

TEST_F(SystemLocaleProviderTest, TheDeviceLocaleGivesCultureAndRegion) {
    struct Case {
        std::string language, country;
        std::string culture, isoLanguage, region;
    };
    // The second row has a lower-case country, which comes out in upper case in both the culture
    // fr-CA and the region CA.
    const Case cases[] = {
        {"de", "DE", "de-DE", "de", "DE"},
        {"fr", "ca", "fr-CA", "fr", "CA"},
        // No country: the region falls back to the current one and the culture to the language.
        {"en", "", "en", "en", RegionInfo::CurrentRegion().Name},
        // An unknown country: the same fallbacks.
        {"pt", "ZZ", "pt", "pt", RegionInfo::CurrentRegion().Name},
        // The platform's withdrawn code for Hebrew.
        {"iw", "IL", "he-IL", "he", "IL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language + "_" + c.country);
        ReadLocale(std::make_pair(c.language, c.country));
        EXPECT_EQ(SystemLocaleProvider::GetCultureInfo().Name, c.culture);
        EXPECT_EQ(SystemLocaleProvider::GetCultureInfo().TwoLetterISOLanguageName, c.isoLanguage);
        EXPECT_EQ(SystemLocaleProvider::GetRegionInfo().TwoLetterISORegionName, c.region);
    }
    // Five rows, one locale object each, and each was released.
    EXPECT_EQ(*released, 5);
}

TEST_F(SystemLocaleProviderTest, AnUnknownLanguageKeepsTheCultureAndNoLocaleGivesTheRuntimeOnes) {
    // Sets a culture that can be recognised afterwards: the unknown language "qq" leaves it-IT in
    // place with an error, while the region is still read from the country IT.
    SystemLocaleProvider::SetCultureInfo(CultureInfo::Create("it-IT").value());
    engine::LogCapture capture;
    ReadLocale(std::make_pair(std::string("qq"), std::string("IT")));
    EXPECT_EQ(SystemLocaleProvider::GetCultureInfo().Name, "it-IT");
    EXPECT_EQ(SystemLocaleProvider::GetRegionInfo().Name, "IT");
    EXPECT_GE(capture.Count(engine::LogType::Error, "Culture is not supported"), 1);

    // Without a locale nothing is kept from before. Both culture and region are taken from the
    // runtime, so it-IT is replaced.
    ReadLocale(std::nullopt);
    EXPECT_EQ(SystemLocaleProvider::GetCultureInfo(), CultureInfo::CurrentCulture());
    EXPECT_EQ(SystemLocaleProvider::GetRegionInfo(), RegionInfo::CurrentRegion());
}

// ---- ApplicationMetadataService ------------------------------------------------------------------

class ApplicationMetadataServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // General links plus entries for two languages. A language without an entry, such as
        // Italian in the tests below, gets the general ones.
        folders.PackagePlain(R"({"core_applicationMetadata": {
            "privacyPolicyUrl": "https://example.com/privacy",
            "termsOfServiceUrl": "https://example.com/terms?v=2",
            "localizedUrls": [
                {"isoLanguageCode": "DE", "privacyPolicyUrl": "https://example.com/de/privacy",
                 "termsOfServiceUrl": "https://example.com/de/terms"},
                {"isoLanguageCode": "fr", "privacyPolicyUrl": "https://example.com/fr/privacy",
                 "termsOfServiceUrl": "https://example.com/fr/terms"}
            ]}})");
        ApplicationMetadataService::SetApplicationIdentifierSource([] { return std::string("com.example.game"); });
    }
    // A test may end before its service has started, so the service is stopped only if it is
    // running. The identifier source and the culture are static and are reset in either case.
    void TearDown() override {
        if (service.IsInitialized()) service.Deinitialize();
        ApplicationMetadataService::SetApplicationIdentifierSource(nullptr);
        SystemLocaleProvider::SetCultureInfo(CultureInfo::InvariantCulture());
    }

    // The value is taken without a check, so the name must be a culture that Create knows.
    static void SetLanguage(const char* culture) {
        SystemLocaleProvider::SetCultureInfo(CultureInfo::Create(culture).value());
    }

    Testing::ConfigTestFolders folders;
    ApplicationMetadataService service;
};

TEST_F(ApplicationMetadataServiceTest, LinksFollowTheDeviceLanguage) {
    service.Initialize();
    ASSERT_TRUE(service.IsInitialized());
    EXPECT_EQ(service.StoreApplicationIdentifier(), "com.example.game");

    // The entry's code is upper case and still matches the lower-case device language.
    SetLanguage("de-AT");
    EXPECT_EQ(service.GetPrivacyPolicyUrl(), "https://example.com/de/privacy");
    EXPECT_EQ(service.GetTermsOfServiceUrl(), "https://example.com/de/terms");
    SetLanguage("fr-FR");
    EXPECT_EQ(service.GetPrivacyPolicyUrl(), "https://example.com/fr/privacy");
    // No entry has the code "it", so both links fall back to the general ones.
    SetLanguage("it-IT");
    EXPECT_EQ(service.GetPrivacyPolicyUrl(), "https://example.com/privacy");
    EXPECT_EQ(service.GetTermsOfServiceUrl(), "https://example.com/terms?v=2");
}

TEST_F(ApplicationMetadataServiceTest, TheMobileViewAppendsItsSuffixEvenAfterAQuery) {
    service.Initialize();
    SetLanguage("it");
    EXPECT_EQ(service.GetPrivacyPolicyUrl(true), "https://example.com/privacy?layout=mobile");
    EXPECT_EQ(service.GetTermsOfServiceUrl(true), "https://example.com/terms?v=2?layout=mobile");
}

TEST_F(ApplicationMetadataServiceTest, AMissingNodeGivesEmptyLinks) {
    // Replaces the configuration packaged by the fixture. The cache is reset before the service
    // starts, so that Initialize reads the new text.
    folders.PackagePlain("{}");
    ConfigTools::ResetConfigCache();
    // With no source set, the service reports its default application identifier.
    ApplicationMetadataService::SetApplicationIdentifierSource(nullptr);
    service.Initialize();
    EXPECT_EQ(service.GetPrivacyPolicyUrl(), "");
    EXPECT_EQ(service.GetTermsOfServiceUrl(true), "?layout=mobile");
    EXPECT_EQ(service.StoreApplicationIdentifier(), ApplicationMetadataService::DefaultApplicationIdentifier);
}

TEST(ApplicationMetadataConfigNodeTest, UpgradeReplacesOnlyTheRetiredEndpoint) {
    ApplicationMetadataConfigNode node;
    // The result tells whether the node was changed. A new node already holds the current
    // endpoint, so there is nothing to upgrade.
    EXPECT_FALSE(node.UpgradeVersion());
    // The retired address is recognised by its value and replaced by the current default, and the
    // call reports the change.
    node.advertisingAttributionReportEndpoint = ApplicationMetadataConfigNode::RetiredAttributionReportEndpoint;
    EXPECT_TRUE(node.UpgradeVersion());
    EXPECT_EQ(node.advertisingAttributionReportEndpoint, ApplicationMetadataConfigNode::DefaultAttributionReportEndpoint);
}

}  // namespace
}  // namespace Mirelo
