// The tester overlay in a whole headless run: switched on by remote configuration, unlocked by
// a drag through the corner sequence during a round, and driven by its buttons.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Host.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/OverlayGui.h"
#include "game/core/GameEvents.h"
#include "publisher/sdk/FPSCounter.h"
#include "publisher/sdk/TesterGUI.h"
#include "tests/support/TempFolder.h"

namespace hole::testing {

// Takes the pointer from the autopilot for one drag through the default sequence's corners
// (top left, bottom right, top right, bottom left, top left), then presses "Show FPS" and
// "Exit Tester Mode", noting what it sees after each step, and hands the pointer back.
class TesterScript : public engine::Component {
public:
    static inline std::vector<std::string> seen;

    void OnFrame() override {
        using Vandrel::Lumbra::TesterGUI;
        engine::Engine* engine = engine::Engine::Current();
        if (!engine || step_ > 4 || ++frames_ < wakeAt_) return;
        TesterGUI* gui = TesterGUI::Instance;
        switch (step_) {
            case 0:
                if (!gui) return;
                seen.push_back(gui->Hidden ? "overlay hidden" : "overlay shown");
                previous_ = engine->inputSource();
                engine->SetInputSource(&input_);
                input_.Drag({{100, 1800}, {980, 100}, {980, 1800}, {100, 100}, {100, 1800}}, 150).Release();
                break;
            case 1:
                if (!input_.IsIdle()) return;
                seen.push_back(gui && !gui->Hidden ? "unlocked" : "still locked");
                engine->SetInputSource(previous_);
                engine::OverlayGui::Click("Show FPS");
                break;
            case 2:
                seen.push_back(engine::FindObjectsOfType<Vandrel::Lumbra::FPSCounter>().size() == 1 ? "counter shown"
                                                                                                   : "no counter");
                engine::OverlayGui::Click("Exit Tester Mode");
                break;
            case 3:
                seen.push_back(gui && gui->Hidden && !gui->IsDrawing() ? "overlay hidden" : "overlay still shown");
                break;
            case 4:
                seen.push_back(engine::OverlayGui::FindButton("CRASH TEST") ? "buttons drawn" : "no buttons");
                break;
        }
        ++step_;
        // A press reaches the overlay when it next draws; a few frames leave room for that.
        wakeAt_ = frames_ + 3;
    }

private:
    engine::ScriptedInputSource input_;
    engine::InputSource* previous_ = nullptr;
    int step_ = 0;
    int frames_ = 0;
    int wakeAt_ = 0;
};

}  // namespace hole::testing

ENGINE_REGISTER(hole::testing::TesterScript, engine::Component);

namespace hole {
namespace {

TEST(TesterOverlayTest, TheRemoteSwitchGivesAnOverlayThatADragUnlocksDuringARound) {
    engine::testing::TempFolder data;
    std::filesystem::create_directories(data.path());
    std::ofstream(data.path() / "remote-config.json") << R"({"TESTER_GUI_ON": "TRUE"})";
    testing::TesterScript::seen.clear();
    auto started = GameEvents::onEnterGameplay.Add([] {
        if (!engine::FindObjectsOfType<testing::TesterScript>(true).empty()) return;
        auto* object = engine::SceneObject::Create("TesterScript");
        engine::DontDestroyOnLoad(object);
        object->AddComponent<testing::TesterScript>();
    });
    const std::string folder = data.path().string();
    std::vector<std::string_view> args = {"--autoplay", "--rounds", "1", "--fast", "--seed", "7", "--data", folder};
    std::ostringstream out, err;
    const int exit = Host::Main(args, out, err);
    GameEvents::onEnterGameplay.Remove(started);
    EXPECT_EQ(exit, 0) << err.str();
    EXPECT_EQ(testing::TesterScript::seen,
              (std::vector<std::string>{"overlay hidden", "unlocked", "counter shown", "overlay hidden", "no buttons"}))
        << out.str();
}

}  // namespace
}  // namespace hole
