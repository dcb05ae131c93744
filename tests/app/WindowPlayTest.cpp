// The game in a desktop window, played with a scripted mouse: the consent dialog answered by
// a click, a press on the menu's start area starting the round, a drag steering the hole,
// Escape pausing, the window showing what the snapshot renderer draws, and closing the window
// quitting with the progress saved. Needs a display (./test runs it under Xvfb).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/Host.h"
#include "engine/loop/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/ui/ScreenRenderer.h"
#include "framework/scene/CameraUtility.h"
#include "game/core/GameEvents.h"
#include "game/screens/UITipScreens.h"
#include "engine/scene/Objects.h"
#include "engine/ui/RectTransform.h"
#include "game/play/PlayerCharacter.h"
#include "platform/Platform.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WindowSupport.h"

namespace hole {
namespace {

namespace fs = std::filesystem;

// Mouse and key events through SDL's queue, as the desktop sends them; the point in engine
// coordinates (rows from the bottom).
void Mouse(Uint32 type, engine::Vector2 at) {
    SDL_Event e = engine::testing::MouseEvent(type, static_cast<int>(at.x),
                                              engine::Screen::height() - 1 - static_cast<int>(at.y));
    SDL_PushEvent(&e);
}

void Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e = engine::testing::KeyEvent(type, key);
    SDL_PushEvent(&e);
}

engine::Vector3 HolePosition() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    return hole ? hole->transform()->position() : engine::Vector3();
}

struct WindowRun {
    int exit = -1;
    std::string out, err;
};

// The game in a window on `data` for at most `frames` frames, the script called after each.
WindowRun PlayInWindow(const fs::path& data, std::int64_t frames,
                       std::function<void(std::int64_t, engine::DesktopWindow&)> script) {
    HostOptions options;
    options.window = true;
    options.fast = true;
    options.frames = frames;
    options.seed = 7;
    options.dataFolder = data;
    std::ostringstream out, err;
    Host host(options, out, err);
    host.SetFrameHook([script = std::move(script)](std::int64_t frame, engine::DesktopWindow* window) {
        ASSERT_NE(window, nullptr);
        // The desktop's own pointer leaves the window first: only the script moves the mouse.
        if (frame == 1) SDL_WarpMouseGlobal(0, 0);
        if (frame >= 10) script(frame, *window);
    });
    WindowRun run;
    run.exit = host.Run();
    run.out = out.str();
    run.err = err.str();
    return run;
}

void Close() {
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
}

// The window draws exactly what the snapshot renderer draws for the same frame.
bool WindowShowsTheRenderersFrame(const engine::DesktopWindow& window) {
    auto same = std::make_shared<engine::RenderTexture>(window.width(), window.height(), 24);
    engine::ScreenRenderer().Render(same, CameraUtility::mainCamera());
    std::vector<engine::Color32> drawn = same->pixels();
    for (engine::Color32& c : drawn) c.a = 255;
    return drawn == window.ReadPixels();
}

TEST(WindowPlayTest, TheConsentDialogIsDrawnOverTheGameAndAClickAnswersIt) {
    {
        HOLE_OPEN_WINDOW_OR_SKIP(probe, 10, 10);
    }
    engine::testing::TempFolder data;
    bool shown = false, coveredTheGame = false, answered = false, matched = false;
    std::int64_t answeredAt = 0;
    const WindowRun run = PlayInWindow(data.path(), 600, [&](std::int64_t frame, engine::DesktopWindow& window) {
        platform::LocalConsentPlatform& consent = platform::Platform::Current().consent();
        if (!answeredAt) {
            if (!consent.IsDialogOpen()) return;
            shown = true;
            coveredTheGame = !WindowShowsTheRenderersFrame(window);
            const engine::Vector2 accept = ConsentDialogLayout(window.width(), window.height()).accept.center();
            Mouse(SDL_MOUSEBUTTONDOWN, accept);
            Mouse(SDL_MOUSEBUTTONUP, accept);
            answeredAt = frame;
        } else if (frame == answeredAt + 5) {
            answered = !consent.IsDialogOpen();
            matched = WindowShowsTheRenderersFrame(window);
            Close();
        }
    });
    EXPECT_EQ(run.exit, Host::kExitOk) << run.err;
    EXPECT_TRUE(shown);
    EXPECT_TRUE(coveredTheGame);
    EXPECT_TRUE(answered);
    EXPECT_TRUE(matched);
}

// A new player answers the consent dialog, reads the intro panel and presses its button, then
// plays with the mouse.
TEST(WindowPlayTest, APressStartsTheRoundADragSteersEscapePausesAndClosingSaves) {
    {
        HOLE_OPEN_WINDOW_OR_SKIP(probe, 10, 10);
    }
    engine::testing::TempFolder data;
    std::optional<fs::file_time_type> savedBefore;

    bool started = false, timeStood = false, timeWentOn = false;
    engine::Vector3 dragFrom, dragTo, cameraRight;
    std::int64_t pressedAt = 0, draggedAt = 0, pausedAt = 0;
    double pausedTime = 0.0;
    const engine::Vector2 start(270.0f, 400.0f);
    std::int64_t answeredAt = 0, introDismissed = 0;
    const WindowRun run = PlayInWindow(data.path(), 3000, [&](std::int64_t frame, engine::DesktopWindow& window) {
        if (!answeredAt) {
            if (!platform::Platform::Current().consent().IsDialogOpen()) return;
            const engine::Vector2 accept = ConsentDialogLayout(window.width(), window.height()).accept.center();
            Mouse(SDL_MOUSEBUTTONDOWN, accept);
            Mouse(SDL_MOUSEBUTTONUP, accept);
            answeredAt = frame;
        } else if (!introDismissed) {
            // The first start's intro panel is read, then its button pressed.
            ScreenFTUE* intro = engine::FindObjectOfType<ScreenFTUE>(/*includeInactive=*/true);
            if (!intro || !intro->isVisible() || frame < answeredAt + 30) return;
            engine::Transform* button = intro->panel->transform()->Find("Button");
            ASSERT_NE(button, nullptr);
            const engine::Vector2 at = static_cast<engine::RectTransform*>(button)->worldRect().center();
            Mouse(SDL_MOUSEBUTTONDOWN, at);
            Mouse(SDL_MOUSEBUTTONUP, at);
            introDismissed = frame;
        } else if (frame == introDismissed + 30) {
            // The thumb goes down on the menu's start area.
            ASSERT_EQ(GameEvents::state, GameEvents::State::MENU);
            Mouse(SDL_MOUSEBUTTONDOWN, start);
            pressedAt = frame;
        } else if (pressedAt && !started) {
            if (GameEvents::state == GameEvents::State::PLAYING) {
                started = true;
                dragFrom = HolePosition();
                cameraRight = CameraUtility::mainCamera()->transform()->right();
                // ... and drags to the right, where it stays.
                for (int i = 1; i <= 10; ++i) Mouse(SDL_MOUSEMOTION, start + engine::Vector2(12.0f * i, 0.0f));
                draggedAt = frame;
            } else if (frame > pressedAt + 120) {
                Close();
            }
        } else if (draggedAt && frame == draggedAt + 60) {
            dragTo = HolePosition();
            Mouse(SDL_MOUSEBUTTONUP, start + engine::Vector2(120.0f, 0.0f));
            Key(SDL_KEYDOWN, SDLK_ESCAPE);
            Key(SDL_KEYUP, SDLK_ESCAPE);
            pausedAt = frame;
        } else if (pausedAt && frame == pausedAt + 2) {
            pausedTime = engine::Time::timeAsDouble();
        } else if (pausedAt && frame == pausedAt + 30) {
            timeStood = engine::Time::timeAsDouble() == pausedTime;
            Key(SDL_KEYDOWN, SDLK_ESCAPE);
            Key(SDL_KEYUP, SDLK_ESCAPE);
        } else if (pausedAt && frame == pausedAt + 60) {
            timeWentOn = engine::Time::timeAsDouble() > pausedTime;
            savedBefore = fs::last_write_time(data.path() / "prefs.db");
            Close();
        }
    });
    EXPECT_EQ(run.exit, Host::kExitOk) << run.err;
    ASSERT_TRUE(started) << "the press on the start area did not start the round";
    // The hole went the way the thumb dragged (to the screen's right).
    const engine::Vector3 moved = dragTo - dragFrom;
    EXPECT_GT(moved.x * cameraRight.x + moved.z * cameraRight.z, 0.5f) << "moved " << moved.x << ", " << moved.z;
    EXPECT_TRUE(timeStood) << "Escape did not pause";
    EXPECT_TRUE(timeWentOn) << "Escape again did not resume";
    // Closed long before the frame limit, with the quit's save in the data folder.
    EXPECT_EQ(run.out.find("quit after 3000 frames"), std::string::npos) << run.out;
    ASSERT_TRUE(savedBefore);
    EXPECT_GE(fs::last_write_time(data.path() / "prefs.db"), *savedBefore);
    EXPECT_EQ(engine::Screen::width(), engine::Screen::kDefaultWidth);  // a later run lays out anew
}

}  // namespace
}  // namespace hole
