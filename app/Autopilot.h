#pragma once
// Autopilot: a player with eyes and one finger. It sees what is on the screen (the objects on
// the board with their bounds, the hole, the interface's buttons and texts) and acts only
// through the engine's scripted pointer: it holds the joystick and steers the hole toward the
// nearest object that fits the hole's opening, and taps the buttons of the revive offer and the
// level-complete screen where they are on the screen. It never calls game code to move, win or
// collect.
//
// It prints one line for every round that ends (level, result, objects swallowed of total,
// money, time left, revive used, reward taken, and the digest of the world when it ended).
//
// Main thread only: the host calls BeforeFrame before each frame it runs.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/math/Vector2.h"

namespace engine {
class UIButton;
}
class GenericObject;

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
    bool TapWhenUp(engine::UIButton* button);
    void OnRoundEnd(int finishState);
    void OnReset();
    void Snapshot(const char* moment);

    std::ostream& out_;
    Settings settings_;
    engine::ScriptedInputSource input_;
    engine::Vector2 pressPoint_;
    engine::Ref<GenericObject> target_;
    bool pressed_ = false;
    int waitFrames_ = 0;
    int completeFrames_ = 0;
    bool triedMultiply_ = false;

    // The round being reported.
    bool roundOver_ = false;
    bool reviveUsed_ = false;
    std::string line_;
    std::string reward_;
    std::string hash_;
    int roundsFinished_ = 0;
    int roundsWon_ = 0;
    engine::Subscription complete_, reset_, gameplay_;
    int playSeconds_ = 0;
};

}  // namespace hole
