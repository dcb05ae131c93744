/*
 * Checks the small device services: the system browser, masking for the log, launch intents, the
 * locale, and the nesting of platforms. The first two are tested on their own without a platform,
 * while the rest go through the engine or the Java bridge and compare the outcome with the
 * platform object. Changes made on that object, such as installing a package, show up in the next
 * Java call.
 */
#include "platform/DeviceServices.h"

#include <gtest/gtest.h>

#include "engine/device/JavaBridge.h"
#include "engine/log/Debug.h"
#include "engine/device/Browser.h"
#include "platform/Masking.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

using engine::JavaClass;
using engine::JavaObject;

using DeviceServicesTest = testing::PlatformFixture;

TEST(SystemBrowserTest, OnlyWebAddressesAreOpened) {
    const std::vector<std::pair<const char*, bool>> cases = {
        {"https://example.com/privacy", true},
        {"http://127.0.0.1:8080/a?b=c", true},
        {"HTTPS://Example.com", true},
        {"market://details?id=com.example", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.com/a b", false},
        {"", false},
    };
    LocalSystemBrowser browser;
    engine::LogCapture capture;
    for (const auto& [url, accepted] : cases) EXPECT_EQ(browser.OpenURL(url), accepted) << url;
    // Three of the ten addresses are accepted and seven refused. Each refusal is kept in the list
    // and logged as one warning.
    EXPECT_EQ(browser.OpenedUrls().size(), 3u);
    EXPECT_EQ(browser.RefusedUrls().size(), 7u);
    EXPECT_EQ(capture.Count(engine::LogType::Warning, "refused"), 7);
}

TEST(MaskingTest, SecretsKeepOnlyTheirLastCharacters) {
    // A long value keeps its last four characters. A short one is hidden whole, since four of the
    // five letters of "short" would give it away, and empty text stays empty.
    EXPECT_EQ(Mask("3f9a6c1e-8b2d-4e7f-a5c0-1d2e3f4a5b6c"), "****5b6c");
    EXPECT_EQ(Mask("short"), "****");
    EXPECT_EQ(Mask(""), "");
    // Parameter names stay readable and each value is masked by the same rule: "abc" is too short
    // to show anything, while the code keeps "cdef". The part after the hash is masked as well.
    EXPECT_EQ(MaskUrl("https://pay.example/cb?state=abc&code=0123456789abcdef&access_token=tttttttttttt#top"),
              "https://pay.example/cb?state=****&code=****cdef&access_token=****tttt#****");
    EXPECT_EQ(MaskUrl("https://example.com/page"), "https://example.com/page");
}

TEST_F(DeviceServicesTest, EngineBrowserReachesTheStandInAndLogsAddressesMasked) {
    P();
    engine::LogCapture capture;
    engine::Browser::OpenURL("https://wallet.example/link?token=secret-token-value");
    // The recorded address is complete, so tests can compare it; only the log lines carry the
    // masked form.
    EXPECT_EQ(P().browser().OpenedUrls(), (std::vector<std::string>{"https://wallet.example/link?token=secret-token-value"}));
    EXPECT_TRUE(capture.Contains("System browser stand-in: OpenURL https://wallet.example/link?token=****alue"));
    EXPECT_TRUE(capture.Contains("Browser: opening https://wallet.example/link?token=****alue"));
    EXPECT_FALSE(capture.Contains("secret-token-value"));
    // This list belongs to the engine's static browser class and not to the platform, so it is
    // emptied here to keep it out of later tests.
    engine::Browser::ClearOpenedUrls();
}

TEST_F(DeviceServicesTest, LaunchIntentOnlyForInstalledApps) {
    Make(engine::JsonNode::parse(R"({"packages": {"installed": ["com.example.puzzle"]}})"));
    // Follows the Android route from the current activity to its package manager and then to the
    // intent. For a package that is not installed the result is a null object, not an exception.
    auto launchIntent = [](const std::string& package) {
        JavaObject activity = JavaClass(engine::JavaBridge::PlayerClassName).GetStatic<JavaObject>("currentActivity");
        JavaObject packageManager = activity.Call<JavaObject>("getPackageManager");
        return packageManager.Call<JavaObject>("getLaunchIntentForPackage", package);
    };
    JavaObject intent = launchIntent("com.example.puzzle");
    ASSERT_FALSE(intent.IsNull());
    EXPECT_EQ(intent.Call<std::string>("getPackage"), "com.example.puzzle");
    EXPECT_TRUE(launchIntent("com.example.racer").IsNull());
    P().packages().Install("com.example.racer");
    EXPECT_FALSE(launchIntent("com.example.racer").IsNull());
}

TEST_F(DeviceServicesTest, DefaultLocaleFromTheSettingsOrNone) {
    Make(engine::JsonNode::parse(R"({"locale": {"language": "de", "country": "DE"}})"));
    JavaClass localeClass("java.util.Locale");
    JavaObject locale = localeClass.CallStatic<JavaObject>("getDefault");
    ASSERT_FALSE(locale.IsNull());
    EXPECT_EQ(locale.Call<std::string>("getLanguage"), "de");
    EXPECT_EQ(locale.Call<std::string>("getCountry"), "DE");
    // From here on there is no default locale, and getDefault returns a null object that callers
    // have to check.
    P().locale().SetAbsent();
    EXPECT_TRUE(localeClass.CallStatic<JavaObject>("getDefault").IsNull());
}

TEST_F(DeviceServicesTest, PlatformPutsBackThePreviousClassesWhenItEnds) {
    P();
    EXPECT_TRUE(engine::JavaBridge::IsRegistered("com.mirelo.gaid.GoogleAdvertisingId"));
    {
        // While this scope lasts the inner platform is the current one. When it ends, the outer
        // platform must be current again and its Java classes still registered.
        ScopedPlatform inner(engine::JsonNode::parse(R"({"advertisingId": {"id": "inner-identifier-1"}})"));
        EXPECT_NE(&Platform::Current(), &P());
    }
    EXPECT_EQ(&Platform::Current(), &P());
    EXPECT_TRUE(engine::JavaBridge::IsRegistered("com.mirelo.gaid.GoogleAdvertisingId"));
}

}  // namespace
}  // namespace platform
