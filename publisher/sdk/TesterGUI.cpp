/*
 * Watches a drag across the screen's corners and switches an overlay of test buttons on or off
 * when the drag ends in the configured sequence. OnStart parses the sequence and computes the
 * corner zones; from then on OnFrame feeds positions to Track, which records each corner entered,
 * and CheckSequence compares the latest ones with the parsed list. A match flips Hidden and
 * drawing_, which OnDrawOverlay reads before it draws. A rotation starts a delayed recalculation
 * of the zones, since they are kept in pixels.
 */
#include "publisher/sdk/TesterGUI.h"

#include <regex>

#include "engine/device/JavaBridge.h"
#include "engine/input/Input.h"
#include "engine/log/Debug.h"
#include "engine/resources/Application.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "engine/ui/OverlayGui.h"
#include "platform/Platform.h"
#include "publisher/core/config/Config.h"
#include "publisher/core/firebase/FirebaseRemoteConfig.h"
#include "publisher/core/firebase/FirebaseService.h"
#include "publisher/core/services/Core.h"
#include "publisher/crosspromo/CrossPromoConfigNode.h"
#include "publisher/sdk/LBSDK.h"

ENGINE_REGISTER(Vandrel::Lumbra::TesterGUI, engine::Component);

namespace Vandrel::Lumbra {

namespace {

// Changes ASCII letters only, so the result does not depend on the device's locale.
std::string UpperInvariant(std::string text) {
    for (char& c : text) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text cannot loop forever. The searched text itself must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The mouse in the engine's editor and on desktop platforms, the first touch on a phone.
bool UsesTouch() {
    const std::string platform = engine::Application::platform();
    return platform == "Android" || platform == "IPhonePlayer";
}

// Scales fractions of the screen to pixels: on a 1000 x 2000 screen, (0.2, 0.1, 0.2, 0.1) becomes
// x 200, y 200, width 200, height 200.
engine::Rect ScreenRect(float x, float y, float width, float height) {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    return engine::Rect(x * w, y * h, width * w, height * h);
}

}  // namespace

// ---- 2. Showing, hiding, recalculating ----------------------------------------------------------

void TesterGUI::ShowTesterGUI() {
    Hidden = false;
    drawing_ = true;
    // The event log lines are attached on the first showing, so a session that never opens the
    // overlay does not get them. Hiding leaves them attached.
    Initialize();
}

void TesterGUI::HideTesterGUI() {
    Hidden = true;
    drawing_ = false;
}

void TesterGUI::Initialize() {
    // Showing the overlay again must not add the handlers twice, or each event would be logged
    // more than once.
    if (initialized) return;
    initialized = true;
    auto logOn = [this](engine::Event<>& event, std::string line) {
        event.Add(this, [line = std::move(line)] { engine::Debug::Log(line); });
    };
    logOn(LBSDK::VideoSuccessEvent, "TestLBSDK :: VideoSuccessEvent");
    logOn(LBSDK::VideoFailEvent, "TestLBSDK :: VideoFailEvent");
    logOn(LBSDK::VideoCancelEvent, "TestLBSDK :: VideoCancelEvent");
    logOn(LBSDK::VideoDisplayEvent, "TestLBSDK :: VideoDisplayEvent");
    logOn(LBSDK::VideoClickEvent, "TestLBSDK :: VideoClickEvent");
    logOn(LBSDK::InterstitialCloseEvent, "TestLBSDK :: InterstitialCloseEvent");
    logOn(LBSDK::InterstitialDisplayEvent, "TestLBSDK :: InterstitialDisplayEvent");
    logOn(LBSDK::InterstitialClickEvent, "TestLBSDK :: InterstitialClickEvent");
    logOn(LBSDK::InterstitialFailEvent, "TestLBSDK :: InterstitialFailEvent");
    logOn(LBSDK::BannerDisplayEvent, "TestLBSDK :: BannerDisplayEvent");
    logOn(LBSDK::LoginInGCSuccessfullEvent, "TestLBSDK :: LoginInGCSuccessfullEvent event");
    logOn(LBSDK::LoginInGCFailEvent, "TestLBSDK :: LoginInGCFailEvent event");
}

void TesterGUI::RecalculateScreen() { StartRoutine(Recalculate(engine::Ref<TesterGUI>(this))); }

void TesterGUI::RecalculateScreenSize() {
    if (Instance) Instance->RecalculateScreen();
}

// Static, with a Ref in place of this, because the component can be destroyed while the routine
// waits; the Ref is tested before any member is touched.
engine::Routine TesterGUI::Recalculate(engine::Ref<TesterGUI> self) {
    // The screen reports its new size a frame or two after the rotation.
    co_await engine::EndOfFrame{};
    co_await engine::EndOfFrame{};
    if (!self) co_return;
    self->orientation = engine::Screen::orientation();
    self->CalculateCorners();
}

void TesterGUI::ParseSequence() {
    // Cleared first, so a rejected sequence leaves the list empty and CheckSequence then never
    // matches.
    sequenceArray.clear();
    std::string sequence = Sequence;
    // Each corner must end in a semicolon for the pattern below, so the last one gets its own
    // here.
    if (sequence.empty() || sequence.back() != ';') sequence += ';';
    sequence = UpperInvariant(sequence);
    // U and D are accepted for top and bottom. The default "UL;DR;UR;DL;UL" ends up as TL, BR, TR,
    // BL, TL.
    ReplaceAll(sequence, "UL", "TL");
    ReplaceAll(sequence, "DL", "BL");
    ReplaceAll(sequence, "DR", "BR");
    ReplaceAll(sequence, "UR", "TR");
    static const std::regex corners("(TL;|TR;|BL;|BR;)+");
    std::smatch match;
    if (!std::regex_search(sequence, match, corners)) {
        engine::Debug::LogError("Sequence is empty! You must enter a sequence!");
        return;
    }
    // The search also accepts a valid part of a bad text, so the match must cover the whole of it.
    // In "TL;XX;BR;" it finds only "TL;", 3 of 9 characters, and the sequence is rejected.
    if (match.position(0) != 0 || static_cast<std::size_t>(match.length(0)) != sequence.size()) {
        engine::Debug::LogError("Sequence is invalid. Not possible to unlock screen with this sequence.");
        return;
    }
    while (!sequence.empty() && sequence.back() == ';') sequence.pop_back();
    std::size_t start = 0;
    for (std::size_t at = sequence.find(';'); at != std::string::npos; at = sequence.find(';', start)) {
        sequenceArray.push_back(sequence.substr(start, at - start));
        start = at + 1;
    }
    // With the closing semicolon gone, the last corner has no separator after it and is added
    // here.
    sequenceArray.push_back(sequence.substr(start));
}

// Each vector is the inner corner of its zone. With CornerSize 0.2 on a 1000 x 2000 screen, the
// top left zone is x up to 200 and y from 1600, the bottom right one x from 800 and y up to 400.
// Below 0.5 the zones do not overlap.
void TesterGUI::CalculateCorners() {
    const float w = static_cast<float>(engine::Screen::width());
    const float h = static_cast<float>(engine::Screen::height());
    const float c = CornerSize;
    vTopLeft = engine::Vector2(c * w, (1.0f - c) * h);
    vBottomLeft = engine::Vector2(c * w, c * h);
    vTopRight = engine::Vector2((1.0f - c) * w, (1.0f - c) * h);
    vBottomRight = engine::Vector2((1.0f - c) * w, c * h);
}

// The edges belong to the zones. Should zones overlap, the first test that fits wins.
ScreenCorner TesterGUI::CornerOf(engine::Vector2 p) const {
    if (p.x <= vTopLeft.x && p.y >= vTopLeft.y) return ScreenCorner::TopLeft;
    if (p.x <= vBottomLeft.x && p.y <= vBottomLeft.y) return ScreenCorner::BottomLeft;
    if (p.x >= vTopRight.x && p.y >= vTopRight.y) return ScreenCorner::TopRight;
    if (p.x >= vBottomRight.x && p.y <= vBottomRight.y) return ScreenCorner::BottomRight;
    return ScreenCorner::None;
}

const char* TesterGUI::CornerCode(ScreenCorner corner) {
    switch (corner) {
        case ScreenCorner::TopLeft: return "TL";
        case ScreenCorner::BottomLeft: return "BL";
        case ScreenCorner::TopRight: return "TR";
        case ScreenCorner::BottomRight: return "BR";
        case ScreenCorner::None: break;
    }
    return "";
}

// ---- 3. Engine callbacks and the corner tracking --------------------------------------------------

void TesterGUI::OnCreate() {
    // A duplicate removes its whole scene object and returns before it touches Instance, so the
    // earlier component stays registered.
    if (engine::FindObjectsOfType<TesterGUI>(true).size() > 1) {
        engine::Destroy(sceneObject());
        return;
    }
    Instance = this;
    orientation = engine::Screen::orientation();
    // Kept across scene loads with the facade, or on its own when it stands alone.
    if (!sceneObject()->parent()) engine::DontDestroyOnLoad(sceneObject());
}

void TesterGUI::OnStart() {
    ParseSequence();
    CalculateCorners();
    drawing_ = !Hidden;
    // Without a configuration config stays null, and DrawButtons then shows an empty text in its
    // place.
    if (auto configuration = Mirelo::Core::Config()) {
        config = configuration->GetConfigNode<Mirelo::CrossPromo::CrossPromoConfigNode>();
    }
}

void TesterGUI::OnFrame() {
    if (!EnableGUI) return;
    if (engine::Screen::orientation() != orientation) {
        // Stored at once, so the next frame sees no change and one rotation starts one
        // recalculation.
        orientation = engine::Screen::orientation();
        RecalculateScreen();
    }
    if (UsesTouch()) {
        if (engine::Input::touchCount() == 0) return;
        // Only the first touch counts. Its start clears the record, which is what forces the
        // sequence into one continuous drag; the starting corner is recorded with the first move.
        const engine::Touch touch = engine::Input::GetTouch(0);
        if (touch.phase == engine::TouchPhase::Began) {
            ClearTracking();
        } else if (touch.phase == engine::TouchPhase::Moved) {
            Track(touch.position);
        }
        return;
    }
    // The frame of the press only clears the record; positions are tracked from the next frame on
    // while the button is held.
    if (engine::Input::GetMouseButtonDown(0)) {
        ClearTracking();
        return;
    }
    if (engine::Input::GetMouseButton(0)) {
        const engine::Vector3 mouse = engine::Input::mousePosition();
        Track(engine::Vector2(mouse.x, mouse.y));
    }
}

void TesterGUI::ClearTracking() {
    inputSequence.clear();
    lastCorner = ScreenCorner::None;
}

// Resting in a corner records it once. Leaving it sets lastCorner to None, so entering the same
// corner again counts as a new step.
void TesterGUI::Track(engine::Vector2 position) {
    const ScreenCorner corner = CornerOf(position);
    if (corner == lastCorner) return;
    if (corner != ScreenCorner::None) inputSequence.emplace_back(CornerCode(corner));
    lastCorner = corner;
    CheckSequence();
}

void TesterGUI::CheckSequence() {
    // The length test keeps the iterator below inside inputSequence. The empty test matters
    // because an empty list would equal any input and flip the overlay at each change of corner.
    if (sequenceArray.empty() || inputSequence.size() < sequenceArray.size()) return;
    // Only the latest corners count: a drag may wander before it draws the sequence.
    if (!std::equal(sequenceArray.begin(), sequenceArray.end(), inputSequence.end() - static_cast<std::ptrdiff_t>(sequenceArray.size()))) {
        return;
    }
    // Stops the same drag from matching again at once. If it goes on, the corner it is in is
    // recorded anew and can open the next sequence.
    ClearTracking();
    if (Hidden) {
        ShowTesterGUI();
    } else {
        HideTesterGUI();
    }
}

void TesterGUI::OnDisabled() {
    // After being disabled the overlay stays hidden until it is shown again.
    if (!Hidden) HideTesterGUI();
}

void TesterGUI::OnDestroyed() {
    // A destroyed duplicate must not clear the pointer to the component that is still in use.
    if (Instance == this) Instance = nullptr;
}

void TesterGUI::OnDrawOverlay() {
    if (!EnableGUI || Hidden || !drawing_) return;
    // The depth is shared by the overlay's drawing, so the earlier value is put back afterwards.
    const int depth = engine::OverlayGui::depth();
    engine::OverlayGui::SetDepth(0);
    DrawButtons();
    engine::OverlayGui::SetDepth(depth);
}

// Each Button call both draws the button and tells whether it was pressed, so the actions run in
// the middle of drawing. Exit only sets flags: the remaining buttons are still drawn in this pass
// and vanish with the next.
void TesterGUI::DrawButtons() {
    using engine::OverlayGui;
    if (OverlayGui::Button(ScreenRect(0.0f, 0.0f, 0.2f, 0.1f), "Show Video")) LBSDK::ShowRewarded(Placement);
    if (OverlayGui::Button(ScreenRect(0.2f, 0.0f, 0.2f, 0.1f), "Show Interstitial")) LBSDK::ShowInterstitial(Placement);
    if (OverlayGui::Button(ScreenRect(0.4f, 0.0f, 0.2f, 0.1f), "Show Banner")) LBSDK::ShowBanner();
    if (OverlayGui::Button(ScreenRect(0.6f, 0.0f, 0.2f, 0.1f), "Hide Banner")) LBSDK::HideBanner();
    if (OverlayGui::Button(ScreenRect(0.8f, 0.0f, 0.2f, 0.1f), "Exit Tester Mode")) HideTesterGUI();
    if (OverlayGui::Button(ScreenRect(0.0f, 0.1f, 0.2f, 0.1f), "Firebase Log Event")) {
        // Without the service the press does nothing.
        if (auto* analytics = Mirelo::Core::GetService<Mirelo::IFirebaseService>()) {
            analytics->LogEvent("testEvent", {{"keyA", 1.0f}, {"keyB", std::string("val2")}, {"keyC", std::int32_t{15}}});
        }
    }
    if (OverlayGui::Button(ScreenRect(0.2f, 0.1f, 0.2f, 0.1f), "Firebase Fetch RemoteConfig")) {
        if (auto* remote = Mirelo::Core::GetService<Mirelo::IFirebaseRemoteConfigService>()) remote->FetchRemoteConfig();
    }
    if (OverlayGui::Button(ScreenRect(0.8f, 0.1f, 0.2f, 0.1f), "CRASH TEST")) CrashTest();
    if (OverlayGui::Button(ScreenRect(0.0f, 0.2f, 0.2f, 0.1f), "IronSource integration test")) {
        platform::Platform::Current().mediation().ValidateIntegration();
    }
    if (OverlayGui::Button(ScreenRect(0.0f, 0.3f, 0.2f, 0.1f), "IronSource Testu Suite")) {
        platform::Platform::Current().mediation().LaunchTestSuite();
    }
    if (OverlayGui::Button(ScreenRect(0.8f, 0.3f, 0.2f, 0.1f), "Show FPS")) LBSDK::ShowFPSCounter(0.8f, 0.75f);
    if (OverlayGui::Button(ScreenRect(0.8f, 0.4f, 0.2f, 0.1f), "Hide FPS")) LBSDK::HideFPSCounter();
    // Serves as a full-width label, so its result is ignored.
    OverlayGui::Button(ScreenRect(0.0f, 0.5f, 1.0f, 0.1f), config ? config->waterfallsSource : std::string());
}

// Hands a Java exception to the main looper thread's uncaught-exception handler, which records
// the crash and ends the application as any uncaught exception does.
void TesterGUI::CrashTest() {
    try {
        // The exception is built and handed over, not thrown, so the catch below deals only with
        // bridge calls that fail, and those are just logged.
        auto exception = engine::JavaObject::New("java.lang.Exception", std::string(CrashMessage));
        engine::JavaClass looper("android.os.Looper");
        auto thread = looper.CallStatic<engine::JavaObject>("getMainLooper").Call<engine::JavaObject>("getThread");
        auto handler = thread.Call<engine::JavaObject>("getUncaughtExceptionHandler");
        handler.Call("uncaughtException", thread, exception);
    } catch (const engine::JavaException& error) {
        engine::Debug::LogError(std::string("TesterGUI :: crash test failed: ") + error.what());
    }
}

}  // namespace Vandrel::Lumbra
