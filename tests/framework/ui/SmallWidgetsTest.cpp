/*
 * Checks four small widgets: a viewer that opens legal links, a countdown, screen markers that
 * follow a world target, and a component that hands stopped particles back to a pool. The first
 * three build their objects in a fixture's SetUp, then change an input, step the engine by hand
 * and read back texts, active flags or positions. Some tests call a widget's callback directly
 * instead of stepping, so that it can run several times in one test. The opened addresses, the
 * link provider and the preference store are process-wide, so the fixtures that use them set or
 * clear them around each test.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/device/Browser.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/UIText.h"
#include "framework/ui/ApplicationLinks.h"
#include "framework/ui/ParticlePoolRelease.h"
#include "framework/ui/PrivacyPolicyViewer.h"
#include "framework/ui/UICountdown.h"
#include "framework/ui/UILocationMarker.h"
#include "world/characters/BasePlayerCharacter.h"
#include "tests/support/EngineFixture.h"

namespace {

using Links = ApplicationLinks::Addresses;

// ---- Privacy and terms links ------------------------------------------------------------

class PrivacyPolicyViewerTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::Browser::ClearOpenedUrls();
        panel = engine::SceneObject::Create("Panel");
        viewer = engine::SceneObject::Create("Viewer")->AddComponent<PrivacyPolicyViewer>();
        viewer->panel = panel;
    }
    void TearDown() override {
        // The provider installed by Serve captures this fixture, so it has to be removed before
        // the fixture is destroyed.
        ApplicationLinks::SetProvider(nullptr);
        engine::Browser::ClearOpenedUrls();
    }
    // The service answers whatever `served` holds at the time it is asked.
    void Serve() {
        ApplicationLinks::SetProvider([this] { return served; });
    }
    static const std::vector<std::string>& Opened() { return engine::Browser::openedUrls(); }

    engine::SceneObject* panel = nullptr;
    PrivacyPolicyViewer* viewer = nullptr;
    // Left empty, it plays a service that is not running; that differs from a service that answers
    // with empty addresses.
    std::optional<Links> served;
};

TEST_F(PrivacyPolicyViewerTest, StartHidesThePanelAndTakesBothAddresses) {
    served = Links{"https://example.org/privacy", "https://example.org/terms"};
    Serve();
    // The first frame runs the viewer's start, which hides the panel and asks the provider for
    // both addresses.
    engine.Step(0.1f);
    EXPECT_FALSE(panel->activeSelf());
    viewer->Show();
    EXPECT_TRUE(panel->activeSelf());

    viewer->OpenPrivacyPolicy();
    viewer->OpenTermsOfService();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/privacy", "https://example.org/terms"}));
}

TEST_F(PrivacyPolicyViewerTest, WithoutAServiceNothingIsOpenedAndNothingCrashes) {
    // The first pass has no provider at all, the second has one that answers with nothing. Both
    // must behave alike.
    for (bool withProvider : {false, true}) {
        if (withProvider) Serve();  // a provider whose service is not running
        engine::LogCapture log;
        // Called directly because the engine would run it only once, while each pass needs a fresh
        // start. The log capture already covers it, so the single error expected per link is the
        // total for start and press together.
        viewer->OnStart();
        viewer->OpenPrivacyPolicy();
        viewer->OpenTermsOfService();
        EXPECT_TRUE(Opened().empty());
        EXPECT_EQ(log.Count(engine::LogType::Error, "Was not able to get Privacy Policy URL"), 1);
        EXPECT_EQ(log.Count(engine::LogType::Error, "Was not able to get ToS URL"), 1);
    }
}

TEST_F(PrivacyPolicyViewerTest, AnEmptyAddressIsFetchedForTheNextPress) {
    served = Links{"", ""};
    Serve();
    engine.Step(0.1f);
    served = Links{"https://example.org/privacy", "https://example.org/terms"};

    engine::LogCapture log;
    // The first press finds the address still empty, so it logs an error and opens nothing, but it
    // fetches the new answer. Only the second press can open the link.
    viewer->OpenPrivacyPolicy();
    EXPECT_TRUE(Opened().empty());
    EXPECT_EQ(log.Count(engine::LogType::Error, "Was not able to get Privacy Policy URL"), 1);
    viewer->OpenPrivacyPolicy();
    EXPECT_EQ(Opened(), (std::vector<std::string>{"https://example.org/privacy"}));
    EXPECT_EQ(viewer->termsOfServiceUrl, "");  // only the pressed link was fetched
}

TEST_F(PrivacyPolicyViewerTest, OnlyHttpsAddressesAreOpened) {
    const struct Case {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/privacy", true},
        {"HTTPS://Example.org", true},
        {"http://example.org/privacy", false},
        {"javascript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https:///path", false},
        {"https://example.org/a b", false},
        {"https://example.org/\nx", false},
        {" https://example.org", false},
    };
    Serve();
    for (const Case& c : cases) {
        engine::Browser::ClearOpenedUrls();
        // Set before OnStart, which is when the viewer takes the addresses.
        served = Links{c.url, c.url};
        viewer->OnStart();
        engine::LogCapture log;
        viewer->OpenPrivacyPolicy();
        viewer->OpenTermsOfService();
        // Both links carry the same address, so an accepted one is opened twice and a refused one
        // logs two errors. Clearing the list at the top of the loop keeps earlier cases out of the
        // count.
        EXPECT_EQ(Opened().size(), c.opened ? 2u : 0u) << c.url;
        EXPECT_EQ(log.Count(engine::LogType::Error, "is not an https address and was not opened"), c.opened ? 0 : 2)
            << c.url;
    }
}

// ---- Countdown --------------------------------------------------------------------------

class UICountdownTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::SceneObject* object = engine::SceneObject::Create("Countdown");
        text = object->AddComponent<engine::UIText>();
        countdown = object->AddComponent<UICountdown>();
        countdown->timer = text;
    }
    // Runs frames until the countdown is over, collecting each new text.
    std::vector<std::string> Run(float seconds) {
        std::vector<std::string> shown;
        // Frames last 0.1 s, so this allows the whole duration plus 20 spare frames: 70 for 5 s,
        // 140 for 12 s. A countdown that never finished would fail the checks instead of hanging
        // the test.
        for (int frame = 0; frame < static_cast<int>(seconds * 10) + 20; ++frame) {
            engine.Step(0.1f);
            if (!countdown) break;
            if (countdown->isShowing()) {
                EXPECT_TRUE(countdown->sceneObject()->activeSelf());
            }
            // A text stays up for many frames, so it is recorded only when it differs from the
            // last one.
            if (shown.empty() || shown.back() != text->text) shown.push_back(text->text);
        }
        return shown;
    }

    engine::UIText* text = nullptr;
    engine::Ref<UICountdown> countdown;
};

TEST_F(UICountdownTest, CountsDownWithTheZeroPrefixOfItsWholeDuration) {
    // The prefix is chosen once from the full duration. 5 is below ten, so every text carries a
    // zero, down to ":00"; 12 is not, so its later texts read ":9" to ":0" without one.
    const struct Case {
        float time;
        std::vector<std::string> texts;
    } cases[] = {
        {5, {":05", ":04", ":03", ":02", ":01", ":00"}},
        {12, {":12", ":11", ":10", ":9", ":8", ":7", ":6", ":5", ":4", ":3", ":2", ":1", ":0"}},
    };
    for (const Case& c : cases) {
        // The object is hidden before the countdown is first shown, without a frame having run,
        // and hidden again when the second case begins.
        EXPECT_FALSE(countdown->sceneObject()->activeSelf());
        // Clears the ":00" left by the previous case, which could otherwise be collected as the
        // first text of the next run.
        text->text.clear();
        int calls = 0;
        countdown->ShowCountdown(c.time, [&] { ++calls; });
        std::vector<std::string> shown = Run(c.time);
        EXPECT_EQ(shown, c.texts) << c.time;
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(countdown->isShowing());
        EXPECT_FALSE(countdown->sceneObject()->activeSelf());
    }
}

TEST_F(UICountdownTest, ADestroyedCountdownStillCallsBack) {
    int calls = 0;
    countdown->ShowCountdown(1, [&] { ++calls; });
    // Two frames bring the one-second countdown to 0.2 s, so it is destroyed while still running.
    engine.Step(0.1f);
    engine.Step(0.1f);
    engine::Destroy(countdown->sceneObject());
    // Three seconds is well past the planned end. The callback must come exactly once although the
    // object is gone, so a caller waiting on it is not left hanging.
    engine.RunFrames(30, 0.1f);
    EXPECT_FALSE(countdown);
    EXPECT_EQ(calls, 1);
}

// ---- Location markers -------------------------------------------------------------------

class UILocationMarkerTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        engine::PreferenceStore::SetCurrent(engine::PreferenceStore::OpenInMemory());
        // Fixes the screen centre at (540, 960), which the border test relies on.
        engine::Screen::SetResolution(1080, 1920);
        engine::SceneObject* camera = engine::SceneObject::Create("Camera");
        camera->tag = "MainCamera";
        camera->AddComponent<engine::Camera>();
        camera->transform()->SetPosition({0, 0, -10});
        engine::SceneObject::Create("Player")->AddComponent<Tavik::Core::BasePlayerCharacter>();

        engine::SceneObject* list = engine::SceneObject::Create("Markers");
        engine::SceneObject* templateObject = engine::SceneObject::Create("Marker", list->transform());
        auto* marker = templateObject->AddComponent<UILocationMarker>();
        marker->baseIcon = engine::SceneObject::Create("Edge", templateObject->transform());
        marker->distanceMessage = engine::SceneObject::Create("Far", templateObject->transform());
        marker->distance = engine::SceneObject::Create("Distance", templateObject->transform())->AddComponent<engine::UIText>();
        marker->message = engine::SceneObject::Create("Message", templateObject->transform())->AddComponent<engine::UIText>();
        // The list is inactive while its template is assigned, so its creation callback finds the
        // template and can hide it.
        list->SetActive(false);
        markers = list->AddComponent<UILocationMarkers>();
        markers->templateMarker = marker;
        list->SetActive(true);
        target = engine::SceneObject::Create("Target")->transform();
    }

    UILocationMarkers* markers = nullptr;
    engine::Transform* target = nullptr;
};

TEST_F(UILocationMarkerTest, MarkersAreMadeFromTheHiddenTemplate) {
    EXPECT_EQ(UILocationMarkers::instance.Get(), markers);
    EXPECT_FALSE(markers->templateMarker->sceneObject()->activeSelf());
    UILocationMarker* marker = markers->AddMarker(target, "Go here", nullptr, engine::Color{1, 0, 0, 1});
    ASSERT_NE(marker, nullptr);
    // The new marker is a copy, switched on although the template it came from is hidden.
    EXPECT_NE(marker, markers->templateMarker.Get());
    EXPECT_TRUE(marker->sceneObject()->activeSelf());
    EXPECT_EQ(marker->transform()->parent(), markers->transform());
    EXPECT_EQ(marker->message->text, "Go here");
    EXPECT_EQ(marker->target.Get(), target);
}

TEST_F(UILocationMarkerTest, DistanceTextRoundsHalvesToEven) {
    UILocationMarker* marker = markers->AddMarker(target, "");
    const struct Case {
        float x;
        const char* text;
        bool far;
    } cases[] = {{7.5f, "8m", false}, {8.5f, "8m", true}, {3.2f, "3m", false}};
    for (const Case& c : cases) {
        target->SetPosition({c.x, 0, 0});
        engine.Step(0.1f);
        EXPECT_EQ(marker->distance->text, c.text) << c.x;
        EXPECT_EQ(marker->distanceMessage->activeSelf(), c.far) << c.x;
    }
}

TEST_F(UILocationMarkerTest, AnOffScreenTargetPinsTheMarkerToTheBorder) {
    UILocationMarker* marker = markers->AddMarker(target, "");
    // The marker aims above its target by heightOffset. Placing the target that far below the
    // origin cancels the offset, so the marker lands in the middle of the screen.
    target->SetPosition({0, -marker->heightOffset, 0});
    engine.Step(0.1f);
    EXPECT_NEAR(marker->transform()->position().x, 540, 1);
    EXPECT_NEAR(marker->transform()->position().y, 960, 1);
    EXPECT_FALSE(marker->baseIcon->activeSelf());

    target->SetPosition({-1000, 0, 0});
    engine.Step(0.1f);
    // The target is far off to the left, so the marker is held 32 in from the left edge, and the
    // edge icon, off while the target was in view, comes on.
    EXPECT_FLOAT_EQ(marker->transform()->position().x, 32);
    EXPECT_TRUE(marker->baseIcon->activeSelf());
}

// ---- Pooled particles -------------------------------------------------------------------

TEST(ParticlePoolReleaseTest, StoppedParticlesGoBackToThePool) {
    // This test has no fixture, so it needs an engine of its own, created before any scene object.
    engine::Engine engine{engine::ClockMode::Manual};
    engine::SceneObject* effect = engine::SceneObject::Create("Effect");
    auto* release = effect->AddComponent<ParticlePoolRelease>();

    // With no pool callback installed, the component falls back to switching the object off.
    release->OnParticleSystemStopped();
    EXPECT_FALSE(effect->activeSelf());

    // Switched on again so that the second half does not pass merely because the object was
    // already inactive.
    effect->SetActive(true);
    std::vector<engine::SceneObject*> released;
    release->releaseToPool = [&](engine::SceneObject& object) {
        released.push_back(&object);
        object.SetActive(false);
    };
    release->OnParticleSystemStopped();
    // The callback runs exactly once and receives the effect's own object. Here it is the callback
    // that switches the object off, as a pool would.
    EXPECT_EQ(released, (std::vector<engine::SceneObject*>{effect}));
    EXPECT_FALSE(effect->activeSelf());
}

}  // namespace
