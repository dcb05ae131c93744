#pragma once
// Autopilot: a player with eyes and one finger. It sees what is on the screen (the objects on
// the board with their bounds, the hole, the interface's buttons and texts) and acts only
// through the engine's scripted pointer: it holds the joystick and steers the hole toward the
// nearest object that fits the hole's opening, and taps the buttons of the revive offer, the
// level-complete screen, the new-stall screen and the skin offer where they are on the screen.
// It taps only a button it can see: one that lies on top under its middle. It never calls game
// code to move, win or collect. The consent platform's dialog covers the game until answered:
// the autopilot reads it for a second and accepts every service. A cross-promotion interstitial
// or rewarded video covers the game too, until the player closes it. It presses the intro
// panel's button on the first start, and follows a walkthrough by tapping each step's
// highlighted area in turn.
//
// It prints one line for every round that ends (level, result, objects swallowed of total,
// money, time left, revive used, reward taken, the skin the round unlocked when the
// level-complete screen says "Unlocked", what it bought and won at the daily wheel, and the
// digest of the world when it ended).
//
// Main thread only: the host calls BeforeFrame before each frame it runs.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/SnapshotWriter.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/math/Vector2.h"
#include "publisher/sdk/AdMechanisms.h"

namespace engine {
class Component;
class UIButton;
}
class GenericObject;
class UIBaseScreen;
class UILevelCompleteScreen;

namespace hole {

class Autopilot {
public:
    struct Settings {
        // Watch the revive video when it is offered (else decline).
        bool watchRevive = true;
        // Try the multiplied reward first (a video), then the plain one.
        bool multiplyReward = true;
        // Not empty: snapshots of the camera's view go here.
        std::filesystem::path snapshots;
    };

    Autopilot(std::ostream& out, Settings settings);
    ~Autopilot();
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    engine::InputSource* input() { return &input_; }
    // Decides this frame's finger: a tap on a button, or the joystick.
    void BeforeFrame();
    // Once per second of game time (a snapshot while a round is played).
    void EverySecond();

    int roundsFinished() const { return roundsFinished_; }
    int roundsWon() const { return roundsWon_; }

private:
    void Steer();
    // Whether the button is up and on top under its middle, where a tap would land.
    static bool InSight(engine::UIButton* button);
    bool TapWhenUp(engine::UIButton* button);
    void OnRoundEnd(int finishState);
    // Reads the level-complete screen's skin box as it is tapped away.
    void ReadSkinBox(const UILevelCompleteScreen& screen);
    void OnReset();
    void Snapshot(const char* moment);
    // Between rounds (AutopilotErrands.cpp): the end scene's stacks are tapped one by one;
    // back in the menu it buys a skin or takes a booster when it can and opens the level map,
    // and only then writes the round's line, with what it bought.
    bool VisitEndScene();
    // The offer of a skin just earned covers the menu: claimed with a video, or declined when
    // the video does not bring it.
    bool AnswerSkinOffer();
    bool RunMenuErrands();
    bool BuyWhatItCan();
    // The daily wheel (AutopilotErrands.cpp): opened when its badge is on, spun, and closed
    // once it stopped; in the cooldown state its extra-spin video is taken once per run.
    bool SpinTheWheel();
    // Once per run: settings opened, haptics off and on again, privacy (the consent platform's
    // settings page, answered as its first dialog is), closed. False when done or not possible.
    bool VisitSettings();
    // The shop, left open over the menu by errands that gave up, is closed with its own button;
    // false when it is not up (or its button is out of sight).
    bool CloseLeftOpen();
    void WriteRoundLine();
    // The first-time guides (AutopilotErrands.cpp): the intro panel's button on the first
    // start; then, while a walkthrough is up, a tap in the middle of its step's highlighted
    // area, where its overlay lets the finger through.
    bool FollowGuides();

    std::ostream& out_;
    Settings settings_;
    engine::ScriptedInputSource input_;
    engine::Vector2 pressPoint_;
    engine::Ref<GenericObject> target_;
    bool pressed_ = false;
    // Frames the thumb has been down in the menu without the round starting.
    int menuHoldFrames_ = 0;
    static constexpr int kMenuHoldFrames = 30;
    int waitFrames_ = 0;
    int completeFrames_ = 0;
    bool triedMultiply_ = false;

    // The round being reported.
    bool roundOver_ = false;
    bool roundWon_ = false;
    bool reviveUsed_ = false;
    std::string line_;
    std::string reward_;
    std::string unlocked_;  // the skin the level-complete screen showed as unlocked, or empty
    std::string hash_;
    std::string bought_;
    // The wheel's errand: done for this visit, the spin tapped (or its video), the frames
    // waited for the spin to start, the video taken in this run, and the prize won.
    bool wheelDone_ = false;
    bool wheelTapped_ = false;
    bool wheelSawSpin_ = false;
    bool wheelByVideo_ = false;
    int wheelWaitFrames_ = 0;
    int wheelFrames_ = 0;
    static constexpr int kWheelFrameBudget = 1800;
    bool wheelVideoTaken_ = false;
    std::string wheelPrize_;
    static constexpr int kWheelStartFrames = 60;
    static constexpr int kWheelButtonFrames = 30;
    static constexpr int kWheelReadFrames = 150;
    bool errandsPending_ = false;
    int errandStep_ = 0;
    int errandFrames_ = 0;
    bool shopTried_ = false;
    std::string offered_;  // the skin whose offer was answered with a claim
    std::string claimed_;
    bool selectTapped_ = false;
    std::vector<engine::UIButton*> tabsTapped_;  // the shop's tabs tapped in this visit
    static constexpr int kErrandFrameBudget = 600;
    // The ads' origins counted at the last round's line.
    Vandrel::Lumbra::AdOriginTally interstitialsSeen_, rewardedSeen_;
    // Frames the consent dialog has been open without an answer.
    int consentFrames_ = 0;
    static constexpr int kConsentReadFrames = 60;
    // Frames a cross-promotion ad has been on screen: an interstitial is closed after two
    // seconds, a rewarded video after it played its five seconds.
    int crossPromotionFrames_ = 0;
    static constexpr int kInterstitialLookFrames = 120;
    static constexpr int kRewardedWatchFrames = 300;
    // The guides, found once; the step last tapped and how often, so that a step that does
    // not move on is given up instead of tapped forever.
    bool guidesFound_ = false;
    engine::Ref<UIBaseScreen> intro_;
    engine::Ref<engine::Component> boosterWalkthrough_;
    bool introRead_ = false;
    static constexpr int kIntroReadFrames = 60;
    std::string guideStep_;
    int guideTaps_ = 0;
    static constexpr int kGuideTapsPerStep = 5;
    int roundsFinished_ = 0;
    int roundsWon_ = 0;
    engine::Subscription complete_, reset_, gameplay_;
    int playSeconds_ = 0;
    int settingsStep_ = 0;  // the settings visit's next step; -1 once done
    // Encodes and writes the snapshots away from the frame thread; its end waits for the last.
    SnapshotWriter snapshotWriter_;
};

}  // namespace hole
