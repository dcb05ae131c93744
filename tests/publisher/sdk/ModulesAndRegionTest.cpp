#include "publisher/sdk/LBCoreModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/java/JavaClasses.h"
#include "publisher/sdk/AppsFlyerProvider.h"
#include "publisher/sdk/DeviceRegionMechanism.h"
#include "publisher/sdk/LBSDK.h"
#include "publisher/sdk/WhitelistMechanism.h"
#include "tests/publisher/sdk/SdkFixture.h"

namespace Vandrel::Lumbra {
namespace {

class ModulesAndRegionTest : public Testing::SdkFixture {};

TEST_F(ModulesAndRegionTest, TheFacadeWritesEveryModuleAsACrashKeyInTableOrder) {
    StartServices();
    LBSDK::StartLBSDK();
    Run(1.0);
    const std::vector<std::string> keys = Stand().analytics().CustomKeyOrder();
    auto first = std::find(keys.begin(), keys.end(), "LBSDK Version");
    ASSERT_NE(first, keys.end());
    // Other crash keys may follow the module block, so the tail is cut to the table's length. The
    // min keeps resize from padding a short list with empty strings; a missing module then shows
    // up as a length mismatch.
    std::vector<std::string> written(first + 1, keys.end());
    std::vector<std::string> expected;
    for (const auto& entry : LBCoreModules::Modules()) expected.push_back(entry.first);
    written.resize(std::min(written.size(), expected.size()));
    EXPECT_EQ(written, expected);
    // Stops before the unsigned size() - 3 below could wrap around on a shorter table.
    ASSERT_GE(expected.size(), 3u);
    EXPECT_EQ(expected[expected.size() - 3], "Bundle Version");
    EXPECT_EQ(expected.back(), "Application Identifier");
    EXPECT_EQ(Stand().analytics().CustomKeys().at("Product Name"), LBCoreModules::Find("Product Name"));
}

TEST_F(ModulesAndRegionTest, TheAttributionDataReadsTheCrossPromotionModulesFromTheTable) {
    const std::string decorator = LBCoreModules::ModuleVersion(LBCoreModules::CrossPromoDecoratorModule);
    const std::string connector = LBCoreModules::ModuleVersion(LBCoreModules::CrossPromoConnectorModule);
    // ModuleVersion drops the "/beta" suffix that the table entry carries, and the "cp" value
    // joins the shortened forms with a comma.
    EXPECT_EQ(decorator + "/beta", LBCoreModules::Find(LBCoreModules::CrossPromoDecoratorModule));
    EXPECT_FALSE(connector.empty());
    EXPECT_EQ(AppsFlyerProvider::AdditionalData().at("cp"), decorator + "," + connector);
    EXPECT_EQ(LBCoreModules::ModuleVersion("no.such.module"), "");
}

TEST_F(ModulesAndRegionTest, ThreeLetterCodesBecomeTwoLetterOnesOrNothing) {
    // Letter case does not matter, but the code must be one the conversion knows: TAJ gives TJ,
    // TJK gives nothing. Two-letter input is not passed through, so US also comes back empty.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"deu", "DE"}, {"DEU", "DE"}, {"TAJ", "TJ"}, {"SCG", "CS"}, {"ZWE", "ZW"}, {"AFG", "AF"},
        {"TJK", ""},   {"", ""},      {"US", ""},    {"USAX", ""},
    };
    for (const auto& [code, region] : cases) {
        EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(code), region) << code;
    }
}

TEST_F(ModulesAndRegionTest, TheDeviceRegionComesFromTheNativeUtility) {
    Stand().locale().SetIso3Country("fra");
    EXPECT_EQ(LBSDK::GetDeviceRegion(), "FR");
    Stand().locale().SetIso3Country("");
    EXPECT_EQ(LBSDK::GetDeviceRegion(), "");
    // Without the native class the call fails, and the region is unknown.
    engine::JavaBridge::UnregisterClass(DeviceRegionMechanism::NativeUtilsClass);
    EXPECT_EQ(LBSDK::GetDeviceRegion(), "");
}

TEST_F(ModulesAndRegionTest, TheWhitelistAsksThePackageManager) {
    LBSDK::StartLBSDK();
    // StartLBSDK creates the instance; the assertion ends the test before a null one is
    // dereferenced.
    ASSERT_NE(WhitelistMechanism::instance, nullptr);
    EXPECT_FALSE(WhitelistMechanism::instance->IsFbInstalled());
    // Installed after the first query answered false, so the same instance must ask again rather
    // than keep its earlier answer. This one package is enough for IsFbInstalled.
    Stand().packages().SetInstalled({"com.facebook.lite"});
    EXPECT_TRUE(WhitelistMechanism::instance->HasApp("com.facebook.lite"));
    EXPECT_TRUE(WhitelistMechanism::instance->IsFbInstalled());
}

}  // namespace
}  // namespace Vandrel::Lumbra
