#pragma once
// GameServicesFixture: the game's own scene over the real ad policy: the services facade's
// AdManager on the publisher's SDK, its mediation adapter and the mediation SDK's stand-in,
// which fills every rewarded video after 0.2 s and plays it for 2 s. Frames move the stand-ins'
// clock and the engine's together, so a video's answer comes when it would in a game. The
// remote configuration offers the revive from the first level on.

#include <filesystem>
#include <string>

#include "engine/input/ScriptedInputSource.h"
#include "engine/math/Random.h"
#include "engine/physics/Layers.h"
#include "engine/render/Screen.h"
#include "engine/resources/Application.h"
#include "engine/resources/SceneFile.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "game/core/GameEvents.h"
#include "publisher/core/services/Core.h"
#include "game/content/LevelDatabase.h"
#include "game/screens/UITipScreens.h"
#include "rewards/SatsAPI.h"
#include "tests/game/GameSceneFixture.h"
#include "tests/services/ServicesFixture.h"

// The game's assets folder, taken before the services fixture points the assets at its own
// packaged configuration (a base constructed first, for that reason).
struct GameAssetsFolder {
    std::filesystem::path gameAssets = engine::Application::assetsFolder();
};

class GameServicesFixture : private GameAssetsFolder, public Tavik::Testing::ServicesFixture {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        // A game scene of an earlier test in this process may have started the core on the
        // game's own configuration; this test starts it on its own.
        if (Mirelo::Core::IsInitialized() || Mirelo::Core::IsInitializing()) Mirelo::Core::Deinitialize();
        ServicesFixture::SetUp();
        PackagePropertyList(Tavik::Testing::Entry("IronSource_id", "test-app"));
        auto& sdk = Stand().mediation();
        sdk.SetInitDelay(0.2);
        sdk.SetInterstitialFill(1.0, 0.2);
        sdk.SetRewardedFill(1.0, 0.2);
        sdk.SetBannerFill(0.0, 0.2);
        sdk.SetWatchSeconds(2.0);
        Stand().analytics().SetRemoteValue("MIN_RV_REVIVE_LEVEL", "0");
        StartServices();
        CreateSdkManager();
        Run(2.0);
        ASSERT_TRUE(Vandrel::Lumbra::LBSDK::initializationComplete);
        // The services have read their configuration; the game reads its own content.
        engine::Application::SetAssetsFolder(gameAssets);
        ASSERT_TRUE(engine::Layers::LoadFromFile(engine::Application::assetsFolder() / "project.json").ok());
        // The intro panel counts as dismissed, as in the scene fixture.
        engine::PreferenceStore::Current().SetInt(ScreenFTUE::kPreferenceKey, 1);
        engine::Random::InitState(20261227);
        SatsAPI::ResetStaticState();
        ResetGameStatics();
        engine::Engine::Current()->SetInputSource(&input);
        pressPoint = {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.4f};
    }

    void TearDown() override {
        engine::Engine::Current()->SetInputSource(nullptr);
        // The scene's objects go before the game's statics are put back.
        DestroyAllObjects();
        ResetGameStatics();
        ServicesFixture::TearDown();
    }

    void LoadScene(int levelIndex) {
        LevelDatabase::SetCurrentLevelIndex(levelIndex);
        auto loaded = engine::SceneFile::Load(engine::Application::assetsFolder() / "scenes" / "game.scene.json");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        ASSERT_EQ(loaded->errorCount, 0);
        Frames(1);
        ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Run(kFrame, kFrame);
    }

    engine::ScriptedInputSource input;
    engine::Vector2 pressPoint;
};
