// SatsAPI's remote values: "SHOW_WALLET_LOGIN" read at start once remote configuration is
// ready, and both readers retrying every 5 s while their key is missing.

#include <gtest/gtest.h>

#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/core/services/Core.h"
#include "rewards/SatsAPI.h"
#include "services/RemoteConfigManager.h"
#include "tests/services/ServicesFixture.h"

namespace {

using TavikRemoteConfig::RemoteConfigManager;

class SatsAPIRemoteValuesTest : public Tavik::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        SatsAPI::ResetStaticState();
        SatsAPI::devServerAddress = "http://127.0.0.1:1";  // nothing listens: logins just fail
    }
    void TearDown() override {
        SatsAPI::ResetStaticState();
        ServicesFixture::TearDown();
    }
    void MakeClient() {
        auto* object = engine::SceneObject::Create("SatsAPI");
        object->SetActive(false);
        object->AddComponent<SatsAPI>()->server = SatsAPI::SERVER::DEV;
        object->SetActive(true);
    }
    void MakeReady() {
        RemoteConfigManager::Init();
        Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
        Run(1.0);
        ASSERT_TRUE(RemoteConfigManager::IsRemoteConfigReady());
    }
};

TEST_F(SatsAPIRemoteValuesTest, ShowWalletIsReadOnceRemoteConfigurationIsReady) {
    Stand().analytics().SetRemoteValue("SHOW_WALLET_LOGIN", "true");
    StartServices();
    MakeClient();
    Run(0.2);
    EXPECT_FALSE(SatsAPI::showWalletLogin);
    MakeReady();
    // The ready notification may come before the values can be read: the 5 s retry then has them.
    Run(5.5);
    EXPECT_TRUE(SatsAPI::showWalletLogin);
}

TEST_F(SatsAPIRemoteValuesTest, MissingKeysAreReadAgainEveryFiveSeconds) {
    StartServices();
    MakeReady();
    SatsAPI::GetPiggyBankChance();
    EXPECT_FLOAT_EQ(SatsAPI::addToPiggyBankChance, 0.1f);
    Stand().analytics().SetRemoteValue("SATS_PIGGY_BANK_CHANCE", "0.5");
    Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()->FetchRemoteConfig();
    Run(4.0);
    EXPECT_FLOAT_EQ(SatsAPI::addToPiggyBankChance, 0.1f);
    Run(1.5);
    EXPECT_FLOAT_EQ(SatsAPI::addToPiggyBankChance, 0.5f);
}

}  // namespace
