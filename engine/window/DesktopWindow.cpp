/*
 * Stands in for a device's screen and touch panel with an SDL window. SDL events change a small
 * input state (pointer, keys, and marks for press, release, back and close), and Sample turns that
 * state into one touch with a phase for each input frame, so events should be pumped before
 * sampling. Pixels travel the other way: Present flips and scales a frame onto the window's
 * surface, and ReadPixels flips that surface back. Resized keeps the stored size in step with
 * Screen, and the height also serves to convert the pointer's position.
 */
#include "engine/window/DesktopWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

#include "engine/render/Screen.h"

namespace engine {

namespace {


// The keys in the switch have SDL codes far above 127, so the ASCII rule below would miss them.
// None tells HandleEvent to ignore the key.
KeyCode FromSdlKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        default: break;
    }
    // Printable keys, Escape, Return, Backspace, Tab and Delete share the ASCII numbering.
    if (key > 0 && key < 128) return static_cast<KeyCode>(key);
    return KeyCode::None;
}

}  // namespace

// ---- 1. Opening -------------------------------------------------------------------------

Result<std::unique_ptr<DesktopWindow>> DesktopWindow::Open(const std::string& title, int width, int height) {
    using R = Result<std::unique_ptr<DesktopWindow>>;
    if (width <= 0 || height <= 0) return R::Fail("a window needs a positive size");
    // With an X display, X it is: SDL would otherwise probe other desktops first.
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // An empty variable counts as not set. A driver chosen by name switches off both the X11 hint
    // and the refusal of off-screen drivers below.
    const bool driverChosen = chosen && *chosen;
    if (!driverChosen && std::getenv("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return R::Fail(std::string("no display: ") + SDL_GetError());
    // Without a display SDL falls back to drawing off screen, where nobody would see the
    // game: that counts as no display unless it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!driverChosen && (driver == "offscreen" || driver == "dummy")) {
        // Gives back the start made above, since no window will use it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return R::Fail("no display (DISPLAY is not set or no X server answers)");
    }
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
    if (!window) return R::Fail(std::string("the window does not open: ") + SDL_GetError());
    int w = width, h = height;
    // The desktop may grant another size than the one asked for, so the size is read back.
    SDL_GetWindowSize(window, &w, &h);
    // The constructor is private, which std::make_unique could not call.
    return R(std::unique_ptr<DesktopWindow>(new DesktopWindow(window, w, h)));
}

DesktopWindow::DesktopWindow(SDL_Window* window, int width, int height) : window_(window), width_(width), height_(height) {
    // Announces the size to Screen at once, without waiting for a resize event.
    Resized(width, height);
}

// SDL's video part stays up once started: shutting it down unloads the display libraries,
// and opening the next window (tests open many) would load them all again.
DesktopWindow::~DesktopWindow() { SDL_DestroyWindow(window_); }

void DesktopWindow::Resized(int width, int height) {
    // A size of zero is raised to 1, so Screen is never told of an empty area.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    Screen::SetResolution(width_, height_);
}

// ---- 2. Events --------------------------------------------------------------------------

void DesktopWindow::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void DesktopWindow::HandleEvent(const SDL_Event& event) {
    // In a window 960 high the top left pixel (0, 0) becomes (0.5, 959.5), and row 959 becomes
    // 0.5. The height is the one known when the event is handled, so a resize earlier in the queue
    // already counts.
    auto toEngine = [this](int x, int y) {
        return Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(height_ - y) - 0.5f);
    };
    switch (event.type) {
        case SDL_QUIT:
            closeRequested_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) closeRequested_ = true;
            // One resize can bring both events; the second merely sets the same size again.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
                Resized(event.window.data1, event.window.data2);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Other buttons are ignored, because the mouse stands for a single finger.
            if (event.button.button != SDL_BUTTON_LEFT) break;
            pointer_ = toEngine(event.button.x, event.button.y);
            pointerHeld_ = true;
            // A press and release between two frames still counts as a tap: the press is
            // reported in the next frame, the release in the one after.
            pressPending_ = true;
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) break;
            pointer_ = toEngine(event.button.x, event.button.y);
            pointerHeld_ = false;
            // Kept apart from the touch that Sample reports, so taking it does not disturb the
            // game's input. A later release overwrites one not yet taken.
            release_ = pointer_;
            break;
        case SDL_MOUSEMOTION:
            pointer_ = toEngine(event.motion.x, event.motion.y);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const KeyCode key = FromSdlKey(event.key.keysym.sym);
            if (key == KeyCode::None) break;
            const bool down = event.type == SDL_KEYDOWN;
            keys_.set(static_cast<std::size_t>(key), down);
            // Remembered separately from keys_, so an Escape pressed and let go between two frames
            // is not lost. Key repeats are left out, so holding it counts once.
            if (down && key == KeyCode::Escape && event.key.repeat == 0) backPressed_ = true;
            break;
        }
        default:
            break;
    }
}

bool DesktopWindow::TakeBackPressed() {
    const bool pressed = backPressed_;
    backPressed_ = false;
    return pressed;
}

std::optional<Vector2> DesktopWindow::TakeRelease() {
    std::optional<Vector2> release = release_;
    release_.reset();
    return release;
}

void DesktopWindow::Sample(InputFrame& frame) {
    // For a press and release before one Sample, pressPending_ makes this true once, giving Began;
    // the next call finds it false while touchHeld_ is true and gives Ended; the one after adds no
    // touch.
    const bool held = pointerHeld_ || pressPending_;
    pressPending_ = false;
    const Vector2 previous = touchPosition_;
    if (held || touchHeld_) {
        Touch touch;
        touch.fingerId = 0;
        touch.position = pointer_;
        // A new touch starts with no movement, so the way the mouse went while not pressed does
        // not look like a drag.
        touch.deltaPosition = touchHeld_ ? pointer_ - previous : Vector2::zero();
        if (held && !touchHeld_) touch.phase = TouchPhase::Began;
        else if (!held) touch.phase = TouchPhase::Ended;
        else touch.phase = touch.deltaPosition == Vector2::zero() ? TouchPhase::Stationary : TouchPhase::Moved;
        frame.touches.push_back(touch);
    }
    // Stored only after the phase is chosen, because the phase comes from comparing this call with
    // the last one.
    touchHeld_ = held;
    touchPosition_ = pointer_;
    frame.pointerHeld[0] = held;
    frame.pointerPosition = pointer_;
    frame.keysHeld = keys_;
}

// ---- 3. Frames --------------------------------------------------------------------------

void DesktopWindow::Present(const RenderTexture& frame) {
    // Fetched on each call, since SDL replaces the surface when the window is resized.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || !frame.IsCreated()) return;
    const int w = surface->w, h = surface->h;
    const int fw = frame.width(), fh = frame.height();
    // Rows from the top, as the window stores them, in RGBA byte order.
    staging_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    const std::vector<Color32>& pixels = frame.pixels();
    for (int y = 0; y < h; ++y) {
        // The frame's rows run from the bottom, the window's from the top. With 480 frame rows in
        // 960 window rows, y = 0 reads row 959 * 480 / 960 = 479, and y = 959 reads row 0.
        const int sy = fh == h ? h - 1 - y : std::clamp((h - 1 - y) * fh / h, 0, fh - 1);
        Color32* out = staging_.data() + static_cast<std::ptrdiff_t>(y) * w;
        const Color32* in = pixels.data() + static_cast<std::ptrdiff_t>(sy) * fw;
        if (fw == w) {
            std::copy(in, in + w, out);
        } else {
            // Nearest pixel by whole-number division: a frame 270 wide in a window 540 wide uses
            // each column twice.
            for (int x = 0; x < w; ++x) out[x] = in[std::clamp(x * fw / w, 0, fw - 1)];
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    // Converts to whatever format the window has. The row length w * 4 relies on Color32 being
    // four bytes in RGBA order.
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGBA32, staging_.data(), w * 4, surface->format->format, surface->pixels,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
}

// Returns an empty list when the window has no surface.
std::vector<Color32> DesktopWindow::ReadPixels() const {
    std::vector<Color32> out;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return out;
    const int w = surface->w, h = surface->h;
    std::vector<Color32> top(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch, SDL_PIXELFORMAT_RGBA32,
                      top.data(), w * 4);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    out.resize(top.size());
    for (int y = 0; y < h; ++y) {
        // Turns the rows over again: with three rows, output row 0 is copied from row 2 of the
        // surface.
        std::copy(top.begin() + static_cast<std::ptrdiff_t>(h - 1 - y) * w,
                  top.begin() + static_cast<std::ptrdiff_t>(h - y) * w, out.begin() + static_cast<std::ptrdiff_t>(y) * w);
    }
    // A window format may carry no alpha, so it is set here to keep comparisons independent of the
    // format.
    for (Color32& c : out) c.a = 255;
    return out;
}

}  // namespace engine
