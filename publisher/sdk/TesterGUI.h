#pragma once
// TesterGUI: the hidden overlay of test buttons for the publisher's testers. It exists only
// when remote configuration switches it on ("TESTER_GUI_ON" = "TRUE"), starts hidden, and is
// shown or hidden again by dragging one finger (or the held mouse button) through the
// corners of the unlock sequence in one continuous drag. Its buttons show and hide ads
// through the facade, send a test analytics event, fetch remote configuration, start the
// mediation SDK's integration check and test suite, show the frames-per-second counter and
// crash the application to test crash reporting.
//
// Sections:
//   1. Fields
//   2. Showing, hiding, recalculating
//   3. Engine callbacks and the corner tracking
//
// A component on the facade's child "TesterGUI". Corner zones are in screen pixels with the
// origin at the bottom left (the input's convention); the buttons' rects are fractions of the
// screen from the top left (the overlay's). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/render/Screen.h"
#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"

namespace Mirelo::CrossPromo {
class CrossPromoConfigNode;
}  // namespace Mirelo::CrossPromo

namespace Vandrel::Lumbra {

enum class ScreenCorner { TopLeft = 0, BottomLeft = 1, TopRight = 2, BottomRight = 3, None = 4 };

class TesterGUI : public engine::Component {
public:
    // ---- 1. Fields ------------------------------------------------------------------------------

    static constexpr const char* CrashMessage = "This is a test crash, ignore.";
    static constexpr const char* Placement = "DefaultRewardedVideo";

    static inline TesterGUI* Instance = nullptr;

    bool EnableGUI = true;
    std::string Sequence = "UL;DR;UR;DL;UL";
    float CornerSize = 0.2f;
    engine::Vector2 vTopLeft, vBottomLeft, vTopRight, vBottomRight;
    ScreenCorner lastCorner = ScreenCorner::None;
    bool Hidden = true;
    engine::ScreenOrientation orientation = engine::ScreenOrientation::Portrait;
    std::vector<std::string> sequenceArray;
    std::vector<std::string> inputSequence;
    bool initialized = false;
    // The cross-promotion configuration, whose waterfall source the overlay shows.
    std::shared_ptr<Mirelo::CrossPromo::CrossPromoConfigNode> config;

    // ---- 2. Showing, hiding, recalculating ---------------------------------------------------------

    void ShowTesterGUI();
    void HideTesterGUI();
    // Whether the overlay draws now.
    bool IsDrawing() const { return drawing_; }
    // Attaches the log lines to the facade's events, once.
    void Initialize();
    // The corner zones again, two frames from now.
    void RecalculateScreen();
    static void RecalculateScreenSize();

    // Parses `Sequence` into `sequenceArray` (logging the engine errors of a bad one).
    void ParseSequence();
    void CalculateCorners();
    ScreenCorner CornerOf(engine::Vector2 point) const;
    static const char* CornerCode(ScreenCorner corner);

    // ---- 3. Engine callbacks -----------------------------------------------------------------------

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDisabled() override;
    void OnDestroyed() override;
    void OnDrawOverlay() override;

private:
    void ClearTracking();
    void Track(engine::Vector2 position);
    void CheckSequence();
    void DrawButtons();
    static void CrashTest();
    static engine::Routine Recalculate(engine::Ref<TesterGUI> self);

    bool drawing_ = false;
};

}  // namespace Vandrel::Lumbra
