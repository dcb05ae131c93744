#pragma once
// DesktopWindow: the phone's screen and touch input on a desktop: an SDL2 window that shows
// the frames the game draws and turns the mouse into one finger.
//
// Sections:
//   1. Opening
//   2. Events (mouse as a finger, Escape as the back button, closing as quitting)
//   3. Showing a frame and reading it back
//
// The window draws in software: each frame's pixels are copied onto the window's surface as
// they are, so what the window shows equals a snapshot of the same frame. The screen size the
// engine reports follows the window's (Screen::SetResolution on open and on every resize).
//
// Pointer coordinates: the window counts rows from the top, the engine from the bottom; a
// pixel's centre is what the engine receives, so the window's pixel (x, y) is the engine's
// point (x + 0.5, height - y - 0.5).

#include <bitset>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"
#include "engine/input/Input.h"
#include "engine/render/Color32.h"
#include "engine/render/RenderTexture.h"

struct SDL_Window;
union SDL_Event;

namespace engine {

class DesktopWindow : public InputSource {
public:
    // ---- 1. Opening
    static constexpr int kDefaultWidth = 540;
    static constexpr int kDefaultHeight = 960;

    // A resizable window of this size. Fails with the reason where no display can be opened
    // (no X server, no video driver) or the size is not positive.
    static Result<std::unique_ptr<DesktopWindow>> Open(const std::string& title, int width = kDefaultWidth,
                                                       int height = kDefaultHeight);
    ~DesktopWindow() override;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }

    // ---- 2. Events
    // Handles every waiting event: mouse and keys update the input that Sample reports, a
    // resize changes the screen size, a close request is remembered.
    void PumpEvents();
    // Handles one event as PumpEvents would (tests script the mouse with it).
    void HandleEvent(const SDL_Event& event);
    // The window was closed (or the desktop asked the app to quit).
    bool closeRequested() const { return closeRequested_; }
    // Escape was pressed since the last call (the device's back button); reading clears it.
    bool TakeBackPressed();
    // Where the finger last came off since the last call (engine coordinates), for the host's
    // own dialogs; reading clears it.
    std::optional<Vector2> TakeRelease();

    void Sample(InputFrame& frame) override;

    // ---- 3. Frames
    // Shows the frame (a target of any size is stretched to the window at the nearest pixel;
    // one of the window's size is copied as it is).
    void Present(const RenderTexture& frame);
    // The window's pixels as last presented, rows from the bottom (Color32, opaque).
    std::vector<Color32> ReadPixels() const;

private:
    DesktopWindow(SDL_Window* window, int width, int height);
    void Resized(int width, int height);

    SDL_Window* window_;
    int width_;
    int height_;
    bool closeRequested_ = false;
    bool backPressed_ = false;
    std::optional<Vector2> release_;
    bool pointerHeld_ = false;
    bool pressPending_ = false;
    Vector2 pointer_;
    // Touch 0 as last reported.
    bool touchHeld_ = false;
    Vector2 touchPosition_;
    std::vector<Color32> staging_;
    std::bitset<kKeyCodeCount> keys_;
};

}  // namespace engine
