#include "app/Host.h"

#include "app/Autopilot.h"
#include "app/GameStatus.h"

// Sections:
//   1. Command line
//   2. Run: set-up, the frame loop, quitting
//   3. Main

#include <charconv>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/core/Event.h"
#include "engine/core/MainThread.h"
#include "engine/net/HttpTransport.h"
#include "engine/device/Browser.h"
#include "engine/resources/DeepLink.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/math/Random.h"
#include "engine/physics/Layers.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/ui/ScreenRenderer.h"
#include "engine/ui/UIRasterizer.h"
#include "engine/window/DesktopWindow.h"
#include "framework/scene/CameraUtility.h"
#include "game/core/GameManager.h"
#include "platform/Platform.h"
#include "publisher/core/attribution/IAttributionService.h"
#include "publisher/core/consent/IConsentService.h"
#include "publisher/core/metadata/SystemLocaleProvider.h"
#include "publisher/core/services/Core.h"
#include "publisher/crosspromo/QuentaConfigNode.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/sdk/LBSDK.h"
#include "rewards/SatsAPI.h"
#include "services/GameServices.h"

namespace hole {

using engine::Debug;
using engine::Engine;
using engine::PreferenceStore;

std::atomic<bool> Host::stopRequested_{false};

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

}  // namespace

// ---- 1. Command line --------------------------------------------------------------------

namespace {

template <class T>
bool ParseWhole(std::string_view text, T& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// An http:// or https:// address with something after the scheme.
bool IsWebAddress(std::string_view text) {
    for (std::string_view scheme : {"http://", "https://"})
        if (text.starts_with(scheme) && text.size() > scheme.size()) return true;
    return false;
}

}  // namespace

engine::Result<HostOptions> ParseCommandLine(std::span<const std::string_view> args) {
    using R = engine::Result<HostOptions>;
    HostOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // Both "--name value" and "--name=value".
        std::string_view name = arg;
        std::optional<std::string_view> inlineValue;
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        }
        auto takeValue = [&](std::string_view& value) {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        auto needsValue = [&](bool has) { return inlineValue.has_value() == has; };

        std::string_view value;
        if (name == "--help" || name == "-h") {
            if (!needsValue(false)) return R::Fail("--help takes no value");
            options.help = true;
        } else if (name == "--fast") {
            if (!needsValue(false)) return R::Fail("--fast takes no value");
            options.fast = true;
        } else if (name == "--frames") {
            std::int64_t frames = 0;
            if (!takeValue(value)) return R::Fail("--frames needs a number of frames");
            if (!ParseWhole(value, frames) || frames < 1)
                return R::Fail("--frames needs a whole number of at least 1, not '" + std::string(value) + "'");
            options.frames = frames;
        } else if (name == "--data") {
            if (!takeValue(value) || value.empty()) return R::Fail("--data needs a folder");
            options.dataFolder = std::filesystem::path(std::string(value));
        } else if (name == "--reward-backend" || name == "--ad-server") {
            if (!takeValue(value) || !IsWebAddress(value))
                return R::Fail(std::string(name) + " needs an http:// or https:// address");
            (name == "--ad-server" ? options.adServer : options.rewardBackend) = std::string(value);
        } else if (name == "--autoplay" || name == "--no-autoplay") {
            if (!needsValue(false)) return R::Fail(std::string(name) + " takes no value");
            // The last of the two counts, so a wrapper's default can be overridden.
            options.autoplay = name == "--autoplay";
        } else if (name == "--window" || name == "--headless") {
            if (!needsValue(false)) return R::Fail(std::string(name) + " takes no value");
            options.window = name == "--window";
        } else if (name == "--rounds") {
            int rounds = 0;
            if (!takeValue(value)) return R::Fail("--rounds needs a number of rounds");
            if (!ParseWhole(value, rounds) || rounds < 1)
                return R::Fail("--rounds needs a whole number of at least 1, not '" + std::string(value) + "'");
            options.rounds = rounds;
        } else if (name == "--snapshots") {
            if (!takeValue(value) || value.empty()) return R::Fail("--snapshots needs a folder");
            options.snapshots = std::filesystem::path(std::string(value));
        } else if (name == "--seed") {
            std::uint32_t seed = 0;
            if (!takeValue(value)) return R::Fail("--seed needs a number");
            if (!ParseWhole(value, seed))
                return R::Fail("--seed needs a whole number from 0 to 4294967295, not '" + std::string(value) + "'");
            options.seed = seed;
        } else if (name == "--log-level") {
            if (!takeValue(value)) return R::Fail("--log-level needs a level: debug, info, warning or error");
            if (value == "debug") options.logLevel = engine::LogType::Debug;
            else if (value == "info") options.logLevel = engine::LogType::Log;
            else if (value == "warning") options.logLevel = engine::LogType::Warning;
            else if (value == "error") options.logLevel = engine::LogType::Error;
            else return R::Fail("--log-level needs debug, info, warning or error, not '" + std::string(value) + "'");
        } else {
            return R::Fail("unknown option '" + std::string(arg) + "'");
        }
    }
    // They steer the autopilot; without it they would change nothing.
    if (!options.autoplay && options.rounds) return R::Fail("--rounds works only with --autoplay");
    if (!options.autoplay && !options.snapshots.empty()) return R::Fail("--snapshots works only with --autoplay");
    return options;
}

std::string UsageText() {
    return "Usage: hole [options]\n"
           "Runs the game headless (or in a window) and prints one status line per second of\n"
           "game time.\n"
           "\n"
           "Options:\n"
           "  --frames N   run N frames, then quit (default: until interrupted)\n"
           "  --fast       do not wait between frames (each frame is 1/60 s of game time)\n"
           "  --data DIR   data folder: preference store, log file, caches\n"
           "               (default: $XDG_DATA_HOME/hole, else ~/.local/share/hole)\n"
           "  --log-level LEVEL  lowest level written to the log file: debug (adds a line\n"
           "               per haptic and per swallowed object), info (default), warning, error\n"
           "  --seed N     seed of the random number generator\n"
           "  --reward-backend URL\n"
           "               the reward backend's development address (./run starts a local one)\n"
           "  --ad-server URL  base address of the cross-promotion ad server (./run starts a\n"
           "               local one)\n"
           "  --autoplay   the autopilot plays rounds through the scripted pointer\n"
           "  --no-autoplay  nobody plays: the game waits in its menu (the default; the last of\n"
           "               --autoplay and --no-autoplay counts)\n"
           "  --rounds N   with --autoplay: stop after N rounds\n"
           "  --snapshots DIR  with --autoplay: the screen (the camera's view and the interface)\n"
           "               as PNG at each round's start and end and once per second of play\n"
           "  --window     show the game in a desktop window (540 x 960, resizable): the mouse is\n"
           "               the finger, Escape the back button (pauses, again to go on), closing\n"
           "               the window quits; nobody else plays unless --autoplay is given\n"
           "  --headless   no window (the default; the last of --window and --headless counts)\n"
           "  --help       show this text\n";
}

// ---- 2. Run -----------------------------------------------------------------------------

Host::Host(HostOptions options, std::ostream& out, std::ostream& err)
    : options_(std::move(options)), out_(out), err_(err) {}

namespace {

// The store of the data folder, or an in-memory one when no file can be used: the game still
// runs, it only forgets at the end.
void OpenStore(const std::filesystem::path& file) {
    auto opened = PreferenceStore::Open(file);
    if (!opened) {
        Debug::LogError(opened.error());
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        return;
    }
    PreferenceStore::SetCurrent(std::move(opened).value());
}

// The engine hooks that keep the store on disk, removed again when the run ends.
class StoreHooks {
public:
    StoreHooks() {
        endOfFrame_ = Engine::EndOfFrameHooks().Add([] { PreferenceStore::Current().FlushFrame(); });
        pause_ = Engine::AppPauseHooks().Add([](bool paused) {
            if (paused) PreferenceStore::Current().Save();
        });
        focus_ = Engine::AppFocusHooks().Add([](bool focused) {
            if (!focused) PreferenceStore::Current().Save();
        });
        quit_ = Engine::AppQuitHooks().Add([] { PreferenceStore::Current().Save(); });
    }
    ~StoreHooks() {
        Engine::EndOfFrameHooks().Remove(endOfFrame_);
        Engine::AppPauseHooks().Remove(pause_);
        Engine::AppFocusHooks().Remove(focus_);
        Engine::AppQuitHooks().Remove(quit_);
    }
    StoreHooks(const StoreHooks&) = delete;
    StoreHooks& operator=(const StoreHooks&) = delete;

private:
    engine::Subscription endOfFrame_, pause_, focus_, quit_;
};

std::size_t SceneObjectCount() {
    return engine::CountObjectsOfType<engine::SceneObject>(/*includeInactive=*/true);
}

// Where the install's attribution stands: "off" without the service, "waiting for consent"
// until every consent is answered, then the conversion data "pending", "received" or "failed".
std::string AttributionState() {
    auto* attribution = Mirelo::Core::GetService<Mirelo::IAttributionService>();
    if (!attribution) return "off";
    if (!attribution->IsAttributionProviderStarted()) {
        auto* consent = Mirelo::Core::GetService<Mirelo::IConsentService>();
        return consent && consent->DidAnswerConsent(Mirelo::ConsentType::All) ? "not started" : "waiting for consent";
    }
    switch (attribution->ConversionDataStatus()) {
        case Mirelo::ConversionStatus::Received: return "conversion data received";
        case Mirelo::ConversionStatus::Failed: return "conversion data failed";
        default: return "conversion data pending";
    }
}

}  // namespace

void Host::PrintStatus(std::int64_t frame) {
    char line[96];
    std::snprintf(line, sizeof line, "[t=%.1fs] frame %lld, %zu objects", engine::Time::timeAsDouble(),
                  static_cast<long long>(frame), SceneObjectCount());
    out_ << line << ", " << GameStatusLine() << ", " << Tavik::Core::GameServices::StatusText() << ", last interstitial "
         << Vandrel::Lumbra::AdOriginName(Vandrel::Lumbra::LBSDK::InterstitialOrigins().last) << ", last rewarded "
         << Vandrel::Lumbra::AdOriginName(Vandrel::Lumbra::LBSDK::RewardedOrigins().last) << ", attribution "
         << AttributionState();
    if (SatsAPI::instance) out_ << ", sats " << static_cast<long long>(std::floor(SatsAPI::SatsBalance()));
    out_ << '\n' << std::flush;
}

void InstallLocalAuthorizePage(const std::string& base) {
    SatsAPI::paymentServiceApiBase = base;
    engine::Browser::SetHandler([authorize = base + "/v0/oauth2/authorize"](const std::string& url) {
        if (url.rfind(authorize, 0) != 0) {
            platform::Platform::Current().browser().OpenURL(url);
            return;
        }
        engine::HttpRequest request;
        request.url = url;
        request.redirects = engine::RedirectPolicy::Refuse;
        engine::HttpTransport::Submit(std::move(request), [](engine::HttpResponse response) {
            auto back = response.Header("Location");
            if (!back) return;
            engine::MainThread::Post([link = *back] { engine::DeepLink::Open(link); });
        });
    });
}

void Host::StartRewardsClient() {
    if (options_.rewardBackend.empty()) return;
    SatsAPI::devServerAddress = options_.rewardBackend;
    InstallLocalAuthorizePage(options_.rewardBackend);
    if (engine::FindObjectOfType<SatsAPI>(/*includeInactive=*/true) != nullptr) return;
    engine::SceneObject* object = engine::SceneObject::Create("SatsAPI");
    object->SetActive(false);
    auto* client = object->AddComponent<SatsAPI>();
    client->server = SatsAPI::SERVER::DEV;
    client->SatsGameID = "hole";
    object->SetActive(true);
}

void Host::StartPublisherServices() {
    Mirelo::CrossPromo::QuentaConfigNode::SetServerAddressOverride(options_.adServer);
    coreStarted_ = Mirelo::Core::InitializationSucceeded().Add(
        [this] { out_ << "publisher services: started\n" << std::flush; });
    coreFailed_ = Mirelo::Core::InitializationFailed().Add(
        [this] { out_ << "publisher services: failed to start (see the log)\n" << std::flush; });
    Mirelo::Core::OnAfterFirstSceneLoaded();
    // The after-first-scene hook acts once per process; a later run in the same process (the
    // tests run several) starts the services itself.
    if (!Mirelo::Core::IsInitialized() && !Mirelo::Core::IsInitializing()) Mirelo::Core::Initialize();
}

namespace {

// Empty when `folder` is a folder this process can write in (made when missing), else why not.
// Writing a file is the only sure test: permission bits do not tell what the file system,
// a read-only mount or the process's rights allow.
std::string WhyFolderIsUnusable(const std::filesystem::path& folder) {
    std::error_code ec;
    const auto status = std::filesystem::status(folder, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) return "it is not a folder";
    std::filesystem::create_directories(folder, ec);
    if (ec) return "it cannot be made: " + ec.message();
    const std::filesystem::path probe = folder / (".hole-write-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return "nothing can be written in it: " + std::string(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace

bool Host::UsableFolder(std::string_view what, const std::filesystem::path& folder) {
    const std::string why = WhyFolderIsUnusable(folder);
    if (why.empty()) return true;
    err_ << "hole: the " << what << " folder " << folder.string() << " cannot be used: " << why << "\n" << std::flush;
    return false;
}

int Host::Run() {
    stopRequested_.store(false);
    if (options_.seed) engine::Random::InitState(*options_.seed);

    // Folders that cannot be written would lose the player's progress or the snapshots asked
    // for without a word: refused before anything starts.
    dataFolder_ = options_.dataFolder.empty() ? engine::Application::DefaultDataFolder() : options_.dataFolder;
    if (!UsableFolder("data", dataFolder_)) return kExitUsage;
    if (options_.autoplay && !options_.snapshots.empty() && !UsableFolder("snapshots", options_.snapshots))
        return kExitUsage;
    if (auto assets = CheckGameAssets(); !assets) {
        err_ << "hole: " << assets.error() << "\n" << std::flush;
        return kExitFailure;
    }

    engine::Application::SetDataFolder(dataFolder_);
    Debug::SetLogFile(dataFolder_ / kLogFileName);
    // The log file gets every line from its level up; the terminal shows warnings and errors
    // only, so the status and round lines stay readable.
    Debug::SetFileLevel(options_.logLevel);
    Debug::SetStderrLevel(engine::LogType::Warning);
    Debug::Log("hole: data folder " + dataFolder_.string());

    int status = kExitOk;
    {
        // The fast mode drives the manual clock itself, so each frame is exactly 1/60 s and a
        // run of N frames gives the same game time on every machine.
        Engine engine(options_.fast ? engine::ClockMode::Manual : engine::ClockMode::Real);
        OpenStore(dataFolder_ / kStoreFileName);
        StoreHooks hooks;
        status = Play(engine);
        engine.Quit();
        if (Mirelo::Core::IsInitialized()) Mirelo::Core::Deinitialize();
        Mirelo::Core::InitializationSucceeded().Remove(coreStarted_);
        Mirelo::Core::InitializationFailed().Remove(coreFailed_);
        platform::Platform::Exchange(nullptr);
    }

    // The scene and its reward client are gone; a later run in this process starts afresh.
    SatsAPI::ResetStaticState();
    // The store's file and the log file are closed, so the data folder can be moved or
    // removed once the run is over.
    PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
    Debug::SetLogFile({});
    Debug::SetFileLevel(engine::LogType::Log);
    return status;
}

namespace {

// The length of a frame at the rate the game asks for (60 when it asks for none).
template <typename Duration>
Duration WindowFrameLength() {
    const int rate = GameManager::targetFrameRate > 0 ? GameManager::targetFrameRate : 60;
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(1.0 / rate));
}

// What the window shows each frame: the screen as the snapshots draw it, dimmed with a line
// while the app is paused.
constexpr const char* kConsentQuestion =
    "This game and its partners use data from this device for ads and to measure how the game is played.";

class WindowView {
public:
    // A click on one of the consent dialog's buttons answers it: true when it did.
    static bool AnswerConsent(platform::LocalConsentPlatform& consent, engine::Vector2 click, int width, int height) {
        const ConsentDialogLayout layout(width, height);
        if (layout.accept.Contains(click)) return consent.AnswerDialog(/*grantAll=*/true);
        if (layout.reject.Contains(click)) return consent.AnswerDialog(/*grantAll=*/false);
        return false;
    }

    void Show(engine::DesktopWindow& window, bool paused, bool askingConsent) {
        if (!target_ || target_->width() != window.width() || target_->height() != window.height())
            target_ = std::make_shared<engine::RenderTexture>(window.width(), window.height(), 24);
        renderer_.Render(target_, CameraUtility::mainCamera());
        if (paused) {
            const engine::Rect whole(0.0f, 0.0f, static_cast<float>(window.width()), static_cast<float>(window.height()));
            overlay_.Clear();
            overlay_.AddSolid(whole, engine::Color(0.0f, 0.0f, 0.0f, 0.55f), whole);
            engine::TextLayoutSettings text;
            text.pixelSize = std::max(12, window.height() / 30);
            text.bold = true;
            text.alignment = engine::TextAnchor::MiddleCenter;
            overlay_.AddLabel("Paused: press Escape to go on", whole, text, whole);
            engine::DrawUI(*target_, overlay_.commands());
        } else if (askingConsent) {
            DrawConsentDialog(window.width(), window.height());
        }
        window.Present(*target_);
    }

private:
    void DrawConsentDialog(int width, int height) {
        const engine::Rect whole(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
        const ConsentDialogLayout layout(width, height);
        overlay_.Clear();
        overlay_.AddSolid(whole, engine::Color(0.0f, 0.0f, 0.0f, 0.5f), whole);
        overlay_.AddSolid(layout.panel, engine::Color(0.97f, 0.97f, 0.97f, 1.0f), whole);
        engine::TextLayoutSettings text;
        text.pixelSize = std::max(10, height / 40);
        text.alignment = engine::TextAnchor::MiddleCenter;
        text.color = engine::Color(0.1f, 0.1f, 0.1f, 1.0f);
        overlay_.AddLabel(kConsentQuestion, layout.question, text, whole);
        text.bold = true;
        text.color = engine::Color::white();
        overlay_.AddSolid(layout.accept, engine::Color(0.2f, 0.55f, 0.95f, 1.0f), whole);
        overlay_.AddLabel("Accept all", layout.accept, text, whole);
        overlay_.AddSolid(layout.reject, engine::Color(0.45f, 0.45f, 0.5f, 1.0f), whole);
        overlay_.AddLabel("Reject all", layout.reject, text, whole);
        engine::DrawUI(*target_, overlay_.commands());
    }

    std::shared_ptr<engine::RenderTexture> target_;
    engine::ScreenRenderer renderer_;
    engine::UIDrawList overlay_;
};

}  // namespace

ConsentDialogLayout::ConsentDialogLayout(int width, int height) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    panel = engine::Rect(w * 0.08f, h * 0.35f, w * 0.84f, h * 0.3f);
    question = engine::Rect(panel.x + w * 0.04f, panel.y + panel.height * 0.4f, panel.width - w * 0.08f,
                            panel.height * 0.55f);
    const float buttonWidth = (panel.width - w * 0.12f) / 2.0f, buttonHeight = panel.height * 0.25f;
    accept = engine::Rect(panel.x + w * 0.04f, panel.y + panel.height * 0.1f, buttonWidth, buttonHeight);
    reject = engine::Rect(accept.xMax() + w * 0.04f, accept.y, buttonWidth, buttonHeight);
}

int Host::Play(Engine& engine) {
    if (auto layers = engine::Layers::LoadFromFile(engine::Application::assetsFolder() / "project.json"); !layers) {
        Debug::LogError("hole: " + layers.error());
    }

    // The window comes first: the interface is laid out for the screen it gives.
    std::unique_ptr<engine::DesktopWindow> window;
    if (options_.window) {
        auto opened = engine::DesktopWindow::Open("Hole");
        if (!opened) {
            err_ << "hole: " << opened.error() << " (run with --headless to play without a window)\n" << std::flush;
            return kExitFailure;
        }
        window = std::move(opened).value();
        Debug::Log("hole: window open, " + std::to_string(window->width()) + "x" + std::to_string(window->height()));
    }
    // A later headless run in this process lays its interface out for the default screen again.
    struct ScreenReset {
        bool active;
        ~ScreenReset() {
            if (active) engine::Screen::Reset();
        }
    } screenReset{window != nullptr};

    engine::SceneObject* root = engine::SceneObject::Create("Game");
    engine::Ref<FrameCounter> counter(root->AddComponent<FrameCounter>());
    // Without a level the game would wait for one for ever.
    if (auto loaded = LoadGameScene(); !loaded) {
        err_ << "hole: " << loaded.error() << "\n" << std::flush;
        Debug::Log("hole: " + loaded.error());
        return kExitFailure;
    }
    std::unique_ptr<Autopilot> autopilot;
    if (options_.autoplay) {
        Autopilot::Settings settings;
        settings.snapshots = options_.snapshots;
        autopilot = std::make_unique<Autopilot>(out_, settings);
        engine.SetInputSource(autopilot->input());
    } else if (window) {
        engine.SetInputSource(window.get());
    }

    // The publisher's services start once the first scene stands, as the engine's
    // after-first-scene hook does on a device.
    // The outside SDKs are answered by the local stand-ins, set up from the settings files.
    // In the fast mode the stand-ins answer on the same manual clock as the frames.
    if (options_.fast) platform::Platform::Current().dispatcher().UseManualClock(true);
    platform::Platform::Current();
    Mirelo::SystemLocaleProvider::Initialize();
    Mirelo::ThreadUtility::SetMainThreadId();
    StartPublisherServices();
    StartRewardsClient();
    // The game's service facade. Besides the game's own requests at its level ends, the host
    // asks for an interstitial every 30 s of game time; the ad policy paces them all.
    Tavik::Core::GameServices::ResetForNewRun();
    Tavik::Core::GameServices::Start(root);
    Tavik::Core::GameServices::RequestInterstitialsEvery(30.0f, "level_end");

    using Clock = std::chrono::steady_clock;
    const auto frameLength = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFrameSeconds));
    auto nextFrame = Clock::now();
    double nextStatus = 1.0;
    std::int64_t frame = 0;
    WindowView view;
    while (!stopRequested_.load() && (!options_.frames || frame < *options_.frames)) {
        if (window) {
            window->PumpEvents();
            // Closing the window quits the app: the loop ends, and the quit saves the store.
            if (window->closeRequested()) {
                Debug::Log("hole: window closed");
                break;
            }
            // The back button sends the app to the background, as on a phone; it comes back
            // with the next press.
            if (window->TakeBackPressed()) {
                engine.Pause(!engine.isPaused());
                Debug::Log(engine.isPaused() ? "hole: back button, the app pauses" : "hole: back button, the app goes on");
            }
            // The consent dialog is modal, as on a phone: while it is up the game gets no
            // touches and a click answers it.
            if (!autopilot) {
                platform::LocalConsentPlatform& consent = platform::Platform::Current().consent();
                const bool asking = consent.IsDialogOpen();
                engine.SetInputSource(asking ? nullptr : window.get());
                const std::optional<engine::Vector2> click = window->TakeRelease();
                if (asking && click && WindowView::AnswerConsent(consent, *click, window->width(), window->height()))
                    Debug::Log("hole: consent dialog answered in the window");
            }
        }
        if (autopilot) {
            if (options_.rounds && autopilot->roundsFinished() >= *options_.rounds) break;
            autopilot->BeforeFrame();
        }
        if (options_.fast) {
            if (platform::Platform::Current().dispatcher().usesManualClock()) {
                platform::Platform::Current().dispatcher().Advance(kFrameSeconds);
            }
            engine.Step(static_cast<float>(kFrameSeconds));
        } else {
            std::this_thread::sleep_until(nextFrame);
            engine.Step();
            // A stall (a slow frame, a suspended process) starts a new rhythm instead of
            // running a burst of frames to catch up. In a window the game's own frame rate
            // sets the rhythm.
            nextFrame += window ? WindowFrameLength<Clock::duration>() : frameLength;
            if (Clock::now() > nextFrame + frameLength) nextFrame = Clock::now();
        }
        ++frame;
        if (window) view.Show(*window, engine.isPaused(), !autopilot && platform::Platform::Current().consent().IsDialogOpen());
        if (frameHook_) frameHook_(frame, window.get());
        // The clocks sum sixtieths in double precision; the tolerance keeps second 1 at
        // frame 60 rather than 61.
        if (engine::Time::timeAsDouble() + 1e-6 >= nextStatus) {
            if (autopilot) autopilot->EverySecond();
            PrintStatus(counter ? counter->frames() : frame);
            nextStatus = std::floor(engine::Time::timeAsDouble() + 1e-6) + 1.0;
        }
    }

    if (autopilot) {
        out_ << "autopilot: " << autopilot->roundsFinished() << " rounds, " << autopilot->roundsWon() << " won\n";
        engine.SetInputSource(nullptr);
        autopilot.reset();
    }
    out_ << "quit after " << frame << " frames\n" << std::flush;
    return kExitOk;
}

// ---- 3. Main ----------------------------------------------------------------------------

int Host::Main(std::span<const std::string_view> args, std::ostream& out, std::ostream& err) {
    auto options = ParseCommandLine(args);
    if (!options) {
        err << "hole: " << options.error() << "; see hole --help\n";
        return kExitUsage;
    }
    if (options->help) {
        out << UsageText();
        return kExitOk;
    }
    Host host(std::move(options).value(), out, err);
    return host.Run();
}

}  // namespace hole
