/*
 * Starts the whole core with a small input configuration and checks the event system that the
 * input service reports. The first two tests follow the createEventSystem switch from
 * configuration to scene, including removal at shutdown. The last one drives a scripted tap
 * through the engine's frames to a button, where two active event systems would show up as a
 * double click.
 */
#include "publisher/core/input/InputService.h"

#include <gtest/gtest.h>

#include "engine/input/ScriptedInputSource.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "tests/publisher/core/consent/CoreServicesFixture.h"

namespace Mirelo::Input {
namespace {

class InputServiceTest : public Testing::CoreServicesFixture {
protected:
    // The core's own input service.
    IInputService& Start(const char* inputConfig) {
        StartCore(ConfigWith(inputConfig));
        IInputService* service = Core::GetService<IInputService>();
        EXPECT_NE(service, nullptr);
        return *service;
    }
};

TEST_F(InputServiceTest, MakesThePersistentEventSystemUnlessSwitchedOff) {
    IInputService& service = Start(R"("inputConfig": {"createEventSystem": true})");
    ASSERT_NE(service.EventSystem(), nullptr);
    engine::SceneObject* object = service.EventSystem()->sceneObject();
    EXPECT_EQ(object->name, InputService::EventSystemObjectName);
    EXPECT_EQ(object->scene(), &engine::SceneManager::PersistentScene());
    Core::Deinitialize();
    // One frame runs before the search, so that a removal put off to the end of a frame also
    // counts as done.
    engine.Step(1.0f / 60.0f);
    EXPECT_TRUE(engine::FindObjectsOfType<engine::EventSystem>().empty());
}

TEST_F(InputServiceTest, MakesNothingWhenSwitchedOff) {
    IInputService& service = Start(R"("inputConfig": {"createEventSystem": false})");
    EXPECT_EQ(service.EventSystem(), nullptr);
    EXPECT_TRUE(engine::FindObjectsOfType<engine::EventSystem>().empty());
}

TEST_F(InputServiceTest, WithTheScenesOwnEventSystemOneTapIsOneClick) {
    // The scene's event system has to exist before the core starts, so that the service meets it
    // during its own start.
    engine::SceneObject::Create("Scene Event System")->AddComponent<engine::EventSystem>();
    EXPECT_NE(Start("").EventSystem(), nullptr);
    engine::ScriptedInputSource input;
    engine.SetInputSource(&input);
    engine::SceneObject* canvasObject = engine::UI::CreateElement("Canvas");
    auto* canvas = canvasObject->AddComponent<engine::Canvas>();
    canvas->scaleMode = engine::CanvasScaleMode::ConstantPixelSize;
    canvas->Refresh();
    engine::SceneObject* element = engine::UI::CreateElement("Button", canvasObject->transform());
    auto* rect = static_cast<engine::RectTransform*>(element->transform());
    // Anchors at opposite corners with no size delta stretch the button over its whole parent, so
    // the tap at (540, 960) needs no exact layout.
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    element->AddComponent<engine::UIImage>();
    auto* button = element->AddComponent<engine::UIButton>();
    int clicks = 0;
    button->onClick.Add([&] { ++clicks; });
    input.Tap({540, 960});
    // Several frames let press and release pass, and leave time for an unwanted second click to be
    // counted.
    for (int i = 0; i < 3; ++i) engine.Step(1.0f / 60.0f);
    // The source is a local, so the engine must let go of its pointer before the test returns.
    engine.SetInputSource(nullptr);
    EXPECT_EQ(clicks, 1);
    // The button's handler refers to the local counter, so the button goes while that counter
    // still exists.
    DestroyAllObjects();
}

}  // namespace
}  // namespace Mirelo::Input
