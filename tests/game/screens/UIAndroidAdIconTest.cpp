// UIAndroidAdIcon over the services facade: its target is hidden at start, and once the remote
// configuration is ready the marker shows exactly in review mode, whether it starts before the
// configuration is ready (beside the SDK manager, as in the game's scene) or after. On an
// iPhone build it only hides its target.

#include "game/screens/UIAndroidAdIcon.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"
#include "tests/services/ServicesFixture.h"

namespace {

using TavikRemoteConfig::RemoteConfigManager;
using Tavik::Core::SDKManager;

struct MarkerCase {
    const char* name;
    const char* reviewText;  // remote "REVIEW_MODE"; the application is version 2.0
    bool startsBeforeReady;
    bool shown;
    friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }
};

class UIAndroidAdIconTest : public Tavik::Testing::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        platformBefore = engine::Application::platform();
        SDKManager::applicationVersion = "2.0";
    }
    void TearDown() override {
        engine::Application::SetPlatform(platformBefore);
        ServicesFixture::TearDown();
    }

    // The marker on its own object, its target a separate object that starts shown.
    UIAndroidAdIcon* MakeMarker() {
        auto* object = engine::SceneObject::Create("AdIcon");
        object->SetActive(false);
        auto* marker = object->AddComponent<UIAndroidAdIcon>();
        marker->target = engine::SceneObject::Create("AdIconTarget");
        object->SetActive(true);
        return marker;
    }

    std::string platformBefore;
};

class UIAndroidAdIconReviewTest : public UIAndroidAdIconTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(UIAndroidAdIconReviewTest, ShowsInReviewModeOnlyOnceTheRemoteConfigurationIsReady) {
    const MarkerCase& c = GetParam();
    Stand().analytics().SetRemoteValue("REVIEW_MODE", c.reviewText);
    StartServices();
    engine::Ref<UIAndroidAdIcon> marker;
    if (c.startsBeforeReady) {
        // Both start in the same first frame, before the remote values have arrived.
        engine::SceneObject::Create("SDKManager")->AddComponent<SDKManager>();
        marker = MakeMarker();
        Run(0.02, 0.02);
        ASSERT_FALSE(RemoteConfigManager::IsRemoteConfigReady());
        EXPECT_FALSE(marker->target->activeSelf());
        EXPECT_TRUE(marker->sceneObject()->activeSelf());  // untouched until the values are in
    } else {
        CreateSdkManager();
        Run(3.0);
        ASSERT_TRUE(RemoteConfigManager::IsRemoteConfigReady());
        marker = MakeMarker();
        Run(0.1);
        EXPECT_FALSE(marker->target->activeSelf());
    }
    Run(3.0);
    ASSERT_TRUE(marker);
    EXPECT_EQ(SDKManager::reviewMode, c.shown);
    EXPECT_EQ(marker->sceneObject()->activeSelf(), c.shown);
    EXPECT_FALSE(marker->target->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, UIAndroidAdIconReviewTest,
                         ::testing::Values(MarkerCase{"ReviewBeforeReady", "1.5", true, true},
                                           MarkerCase{"NoReviewBeforeReady", "", true, false},
                                           MarkerCase{"OlderReviewVersionBeforeReady", "2.1", true, false},
                                           MarkerCase{"ReviewAfterReady", "1.5", false, true},
                                           MarkerCase{"NoReviewAfterReady", "", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIAndroidAdIconTest, OnAnIPhoneBuildOnlyTheTargetIsHidden) {
    engine::Application::SetPlatform("IPhonePlayer");
    Stand().analytics().SetRemoteValue("REVIEW_MODE", "");
    StartServices();
    CreateSdkManager();
    UIAndroidAdIcon* marker = MakeMarker();
    Run(3.0);
    EXPECT_FALSE(marker->target->activeSelf());
    EXPECT_TRUE(marker->sceneObject()->activeSelf());
}

TEST_F(UIAndroidAdIconTest, AMarkerGoneBeforeTheValuesArriveIsNotCalled) {
    StartServices();
    engine::SceneObject::Create("SDKManager")->AddComponent<SDKManager>();
    UIAndroidAdIcon* marker = MakeMarker();
    Run(0.02, 0.02);
    ASSERT_FALSE(RemoteConfigManager::IsRemoteConfigReady());
    engine::DestroyImmediate(marker->sceneObject());
    Run(3.0);  // the fetched event reaches no destroyed marker (the sanitizer would tell)
    EXPECT_TRUE(RemoteConfigManager::IsRemoteConfigReady());
}

}  // namespace
