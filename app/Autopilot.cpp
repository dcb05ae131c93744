/*
 * Drives the game through a scripted pointer, one decision per frame. BeforeFrame walks a fixed
 * order of priority, from what covers the game down to steering the hole, and the first case that
 * applies takes the frame. Game events do the bookkeeping beside it: the end of a round composes
 * the report line while its numbers still stand, and the reset that follows marks the menu errands
 * as pending. The line is written and roundsFinished_ rises once those errands end, so code here
 * names the current round as roundsFinished_ + 1. The steps share pressed_, which mirrors whether
 * the thumb is down, and waitFrames_, a pause after a tap.
 */
#include "app/Autopilot.h"

#include "app/GameStatus.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <system_error>

#include "engine/math/Random.h"
#include "engine/physics/FloorOpening.h"
#include "engine/render/Screen.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UI.h"
#include "engine/ui/UISelectable.h"
#include "framework/scene/GameUtil.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "game/screens/UIReviveScreen.h"
#include "game/meta/HoleSkin.h"
#include "platform/Platform.h"

namespace hole {

namespace {

// Half the diagonal of the footprint, so the result covers the box whichever way it is turned: a 3
// by 4 base gives 2.5. Height plays no part.
float HorizontalExtent(const engine::Bounds& b) {
    const engine::Vector3 s = b.size();
    return 0.5f * std::sqrt(s.x * s.x + s.z * s.z);
}

bool IsUp(engine::UIButton* button) {
    return button && button->isActiveAndEnabled() && button->interactable;
}

// The middle of a button's rectangle, where a finger taps it.
engine::Vector2 Middle(const engine::Rect& r) { return {r.x + r.width * 0.5f, r.y + r.height * 0.5f}; }

}  // namespace

bool Autopilot::InSight(engine::UIButton* button) {
    if (!IsUp(button)) return false;
    auto* rect = dynamic_cast<engine::RectTransform*>(button->transform());
    if (!rect) return false;
    // What lies on top there is what a finger would touch: a button under another screen is
    // not seen.
    const engine::SceneObject* top = engine::UI::Raycast(Middle(rect->worldRect())).sceneObject();
    // The ray may hit a label or icon inside the button, so the test is on ancestry rather than on
    // the button's own object.
    return top && top->transform()->IsChildOf(button->transform());
}

Autopilot::Autopilot(std::ostream& out, Settings settings) : out_(out), settings_(settings) {
    pressPoint_ = {engine::Screen::width() * 0.5f, engine::Screen::height() * 0.4f};
    complete_ = GameEvents::onLevelComplete.Add([this](GameEvents::FinishState f) { OnRoundEnd(static_cast<int>(f)); });
    reset_ = GameEvents::onReset.Add([this] { OnReset(); });
    // Play can be entered again within a round; once a second has been counted, no second "start"
    // picture is taken. OnReset sets the count back to zero.
    gameplay_ = GameEvents::onEnterGameplay.Add([this] {
        if (playSeconds_ == 0) Snapshot("start");
    });
    // The host has checked the folder; should it go later, each snapshot logs its failure.
    if (!settings_.snapshots.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(settings_.snapshots, ec);
    }
}

// The handlers capture this, so they must be gone before the object is.
Autopilot::~Autopilot() {
    GameEvents::onLevelComplete.Remove(complete_);
    GameEvents::onReset.Remove(reset_);
    GameEvents::onEnterGameplay.Remove(gameplay_);
}

void Autopilot::OnRoundEnd(int finishState) {
    const auto state = static_cast<GameEvents::FinishState>(finishState);
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    const int total = group ? group->totalNumObjects() : 0;
    Level* level = GameManager::currentObjectGroupLevel.Get();
    UIHudTimer* timer = UIHudTimer::instance.Get();
    char text[256];
    // The level index counts from zero, so index 0 prints as level 1. Missing objects print as "-"
    // or 0 instead of stopping the report.
    std::snprintf(text, sizeof text, "round %d: level %d (%s), %s, swallowed %d of %d, money %.0f, time left %s, revive %s",
                  roundsFinished_ + 1, LevelDatabase::currentLevelIndex() + 1, level ? level->type.c_str() : "-",
                  state == GameEvents::FinishState::WIN ? "WIN" : "FAIL", PlayerCharacter::numPiecesCollected, total,
                  PlayerCharacter::moneyCollected, timer && timer->timer ? timer->timer->text.c_str() : "-",
                  reviveUsed_ ? "used" : "not used");
    line_ = text;
    hash_ = RoundHash();
    Snapshot("end");
    // Defaults for what the level-complete screen may still fill in: BeforeFrame sets reward_ when
    // a collect button is tapped, ReadSkinBox sets unlocked_.
    reward_ = "none";
    unlocked_.clear();
    roundOver_ = true;
    roundWon_ = state == GameEvents::FinishState::WIN;
}

void Autopilot::OnReset() {
    // A reset without a finished round before it has no line to report and must not start errands.
    if (!roundOver_) return;
    // The line waits for the menu errands, so that it can say what was bought.
    errandsPending_ = true;
    errandStep_ = 0;
    // This exact word is compared in BuyWhatItCan and WriteRoundLine to tell that no purchase was
    // made.
    bought_ = "nothing";
    roundOver_ = false;
    reviveUsed_ = false;
    triedMultiply_ = false;
    completeFrames_ = 0;
    playSeconds_ = 0;
}

void Autopilot::ReadSkinBox(const UILevelCompleteScreen& screen) {
    const HoleSkin* skin = screen.skinShown();
    // With another title unlocked_ stays as OnRoundEnd left it, so a skin still in progress is not
    // reported. Repeated calls while waiting for a button do no harm.
    if (skin && screen.unlockSkinBox && screen.unlockSkinBox->activeInHierarchy() && screen.skinTitle &&
        screen.skinTitle->text == "Unlocked")
        unlocked_ = skin->type;
}

void Autopilot::EverySecond() {
    if (GameEvents::state != GameEvents::State::PLAYING) return;
    // Counted before use, so the first picture of play is t001.
    ++playSeconds_;
    char moment[32];
    std::snprintf(moment, sizeof moment, "t%03d", playSeconds_);
    Snapshot(moment);
}

void Autopilot::Snapshot(const char* moment) {
    if (settings_.snapshots.empty()) return;
    char name[64];
    // In the fifth round, seven seconds into play, the name is round-005-t007.png.
    std::snprintf(name, sizeof name, "round-%03d-%s.png", roundsFinished_ + 1, moment);
    if (auto picture = TakeSnapshot()) snapshotWriter_.Write(settings_.snapshots / name, std::move(*picture));
}

// True means a tap was handed to the pointer; callers set their pause and flags on that alone and
// otherwise try again on a later frame.
bool Autopilot::TapWhenUp(engine::UIButton* button) {
    if (!InSight(button)) return false;
    if (pressed_) {
        // The thumb comes off the joystick first.
        input_.Release();
        pressed_ = false;
    }
    // InSight has already found this transform to be a RectTransform, which the unchecked cast
    // relies on.
    input_.Tap(Middle(static_cast<engine::RectTransform*>(button->transform())->worldRect()));
    return true;
}

void Autopilot::BeforeFrame() {
    if (!input_.IsIdle()) return;  // a tap of the last frame is still being played
    // Tested before waitFrames_, so a pause does not run down while the dialog is open.
    if (platform::LocalConsentPlatform& consent = platform::Platform::Current().consent(); consent.IsDialogOpen()) {
        // The count is cleared on a successful answer alone; if the answer is refused, the next
        // frame tries again.
        if (++consentFrames_ >= kConsentReadFrames && consent.AnswerDialog(/*grantAll=*/true)) {
            out_ << "autopilot: consent dialog answered, every service granted\n";
            consentFrames_ = 0;
        }
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    platform::CrossPromotionViews& crossPromotion = platform::Platform::Current().crossPromotion();
    // Both views share one frame count, which is cleared when an ad is closed so that the next one
    // gets its full time.
    for (platform::CrossPromotionWebView* view : {&crossPromotion.interstitial(), &crossPromotion.rewarded()}) {
        if (!view->HasAdOnScreen()) continue;
        const bool rewarded = view == &crossPromotion.rewarded();
        if (++crossPromotionFrames_ >= (rewarded ? kRewardedWatchFrames : kInterstitialLookFrames)) {
            view->CloseByPlayer(/*watchedToEnd=*/rewarded);
            crossPromotionFrames_ = 0;
        }
        return;
    }
    if (UIReviveScreen* revive = UIReviveScreen::instance.Get(); revive && UIReviveScreen::IsShowing()) {
        engine::UIButton* choice = settings_.watchRevive ? revive->keepPlayingButton.Get() : revive->noThanksButton.Get();
        if (TapWhenUp(choice)) {
            // Marks the choice as tapped; whether the video then played through is not checked
            // here.
            if (settings_.watchRevive) reviveUsed_ = true;
            waitFrames_ = 30;
        }
        return;
    }
    if (VisitEndScene()) return;
    if (UILevelCompleteScreen* complete = UILevelCompleteScreen::instance.Get();
        complete && complete->panel && complete->panel->activeSelf()) {
        // Let the dial swing a moment, as a player would watch it.
        if (++completeFrames_ < 50) return;
        const bool win = complete->state == GameEvents::FinishState::WIN;
        ReadSkinBox(*complete);
        // One try per round: if the screen is still up after the video, the plain button below is
        // tapped and its text replaces reward_.
        if (settings_.multiplyReward && !triedMultiply_) {
            if (TapWhenUp(complete->collectX2Button.Get())) {
                triedMultiply_ = true;
                // Winning and failing have separate dials. The multiplier is read on the frame of
                // the tap: 2.5 on a win gives "gems x2.50 (video)".
                const UIMoneySlider* dial = win ? complete->winMoneySlider.Get() : complete->moneySlider.Get();
                char text[96];
                std::snprintf(text, sizeof text, "%s x%.2f (video)", win ? "gems" : "money",
                              dial ? dial->bonusMultiplier() : 1.0f);
                reward_ = text;
                waitFrames_ = 40;
            }
            return;
        }
        if (TapWhenUp(complete->collectButton.Get())) {
            char text[96];
            std::snprintf(text, sizeof text, "%s %s (plain)", win ? "gems" : "money",
                          win ? UILevelCompleteScreen::WholeAmount(complete->gemsEarned).c_str()
                              : UILevelCompleteScreen::WholeAmount(complete->moneyEarned).c_str());
            reward_ = text;
            waitFrames_ = 10;
        }
        return;
    }
    // This comes before the errands because it also notes a claimed skin in claimed_, which the
    // round's line needs. Each menu step returns false to pass the frame on.
    if (GameEvents::state == GameEvents::State::MENU && AnswerSkinOffer()) return;
    if (GameEvents::state == GameEvents::State::MENU && FollowGuides()) return;
    if (GameEvents::state == GameEvents::State::MENU && errandsPending_ && RunMenuErrands()) return;
    if (GameEvents::state == GameEvents::State::MENU && CloseLeftOpen()) return;
    // The menu steers too, since holding the joystick there is what starts the round.
    if (GameEvents::state == GameEvents::State::MENU || GameEvents::state == GameEvents::State::PLAYING) {
        Steer();
        return;
    }
    if (pressed_) {
        input_.Release();
        pressed_ = false;
    }
}

void Autopilot::Steer() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    if (!hole || !group) return;
    const auto* opening = hole->GetComponent<engine::FloorOpening>();
    // Without an opening the radius is zero, and nothing with a footprint fits.
    const float radius = opening ? opening->worldRadius() : 0.0f;
    const engine::Vector3 at = hole->transform()->position();
    // The target stays until it is gone or no longer fits; a new one is one of the two nearest
    // that fit, the seeded random source choosing, as a player does not always take the nearest.
    GenericObject* current = target_.Get();
    auto fits = [&](GenericObject* o, engine::Bounds& b) {
        if (!o || !o->sceneObject()->activeSelf()) return false;
        b = GameUtil::GetObjectBoundingBox(o->sceneObject());
        // The height test drops objects already sunk. The margin keeps tight fits out: with radius
        // 2 the limit is 1.9, so a 3 by 2 base (1.80) passes and a 3 by 3 base (2.12) does not.
        return b.center.y >= -0.2f && HorizontalExtent(b) <= radius * 0.95f;
    };
    engine::Bounds bounds;
    if (!fits(current, bounds)) {
        GenericObject* nearest[2] = {nullptr, nullptr};
        float distances[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
        for (const auto& ref : group->spawnedObjects) {
            GenericObject* o = ref.Get();
            engine::Bounds b;
            if (!fits(o, b)) continue;
            const float d = std::hypot(b.center.x - at.x, b.center.z - at.z);
            // Keeps the two smallest in one pass: distances 5, 3, 4 leave first 3 and 5, then 3
            // and 4.
            if (d < distances[0]) {
                nearest[1] = nearest[0];
                distances[1] = distances[0];
                nearest[0] = o;
                distances[0] = d;
            } else if (d < distances[1]) {
                nearest[1] = o;
                distances[1] = d;
            }
        }
        // The random source is drawn from when there is a second candidate and not otherwise, so
        // the number of draws depends on the board.
        current = nearest[1] && engine::Random::Range(0, 2) == 1 ? nearest[1] : nearest[0];
        target_ = current;
        // The failed test above may have left the old target's box in bounds, so it is filled
        // again for the new one.
        if (current) fits(current, bounds);
    }
    const engine::Vector3 best = bounds.center;
    // Infinity stands for no target and skips the push below, leaving the thumb at its press
    // point.
    const float bestDistance = current ? std::hypot(best.x - at.x, best.z - at.z) : std::numeric_limits<float>::infinity();
    engine::Vector2 push;
    if (std::isfinite(bestDistance) && bestDistance > 1e-4f) {
        // Full deflection while far, gentler when close, so the hole settles over its target.
        const float strength = std::min(1.0f, bestDistance / 1.5f) * 200.0f;
        // World x and z become screen x and y. An offset of (0.6, 0.8) has distance 1 and strength
        // 133.3, giving a push of about (80, 106.7).
        push = {(best.x - at.x) / bestDistance * strength, (best.z - at.z) / bestDistance * strength};
    }
    // The count rises while the thumb is down in the menu, and the 31st such frame lifts it.
    if (pressed_ && GameEvents::state == GameEvents::State::MENU && ++menuHoldFrames_ > kMenuHoldFrames) {
        // The round did not start: the thumb landed on something else. It comes off and
        // lands again elsewhere.
        input_.Release();
        pressed_ = false;
        return;
    }
    if (!pressed_) {
        menuHoldFrames_ = 0;
        // Where the thumb lands differs from press to press, as a player's does: the seeded
        // random source decides it.
        pressPoint_ = {engine::Screen::width() * engine::Random::Range(0.3f, 0.7f),
                       engine::Screen::height() * engine::Random::Range(0.3f, 0.5f)};
        input_.Press(pressPoint_);
        pressed_ = true;
    } else {
        // Measured from the press point, not from where the thumb is now, so pushes do not add up
        // from frame to frame.
        input_.MoveTo(pressPoint_ + push);
    }
}

}  // namespace hole
