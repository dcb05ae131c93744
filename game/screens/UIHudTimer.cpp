/*
 * Runs the round's countdown and decides what follows when it ends. The time left is not stored:
 * each frame derives it from startTime and roundTime(), so a change of upgrade, skin or video
 * bonus moves the end of a running round at once. Gameplay events restart the count and hide or
 * show the ring, OnFrame updates label and ring and handles zero, and OnLateFrame keeps the ring
 * on the hole.
 */
#include "game/screens/UIHudTimer.h"

#include <cmath>

#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/SceneObject.h"
#include "engine/text/NumberText.h"
#include "framework/runtime/SimpleTimer.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/meta/HoleSkin.h"
#include "game/content/Level.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIBonusBundleScreen.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIReviveScreen.h"
#include "services/ABTestManager.h"

using TavikRemoteConfig::ABTestManager;

ENGINE_REGISTER(UIHudTimer, engine::Component);

std::string UIHudTimer::ShortNumber(float value) { return engine::ToString(engine::NumberValue::Of(value), "R"); }

// Adds up the parts that are present: an upgrade effect of 30, a watched video's 8 and a TIMER
// buff of 5 make 43 seconds. A missing manager, upgrade or skin adds nothing.
float UIHudTimer::roundTime() const {
    float time = RVTime;
    GameManager* manager = GameManager::instance();
    if (manager && manager->timeUpgrade) time += static_cast<float>(manager->timeUpgrade->GetAffect());
    if (HoleSkin* skin = HoleSkin::selectedSkin(); skin && skin->hasBuff && skin->buffType == HoleSkin::BuffType::TIMER)
        time += skin->timerBuff;
    return time;
}

void UIHudTimer::ShowLabel(const std::string& text) {
    if (timer) timer->text = text;
}

void UIHudTimer::ShowShown(int shown) {
    if (shown == lastShown_) return;
    lastShown_ = shown;
    // Small whole numbers fit the string's own buffer, so a frame's update allocates nothing.
    if (timer) timer->text = std::to_string(shown);
}

void UIHudTimer::OnCreate() {
    instance = this;
    // OnReset is registered ahead of OnGameplayBegin because it clears RVTime, which the label
    // written by the second handler includes.
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onReset.Add(this, [this] { OnGameplayBegin(); });
    GameEvents::onEnterGameplay.Add(this, [this] { OnGameplayBegin(); });
    GameEvents::onLevelFail.Add(this, [this] { OnReset(); });
    GameEvents::onLevelWin.Add(this, [this] { OnReset(); });
    GameEvents::onTimerRVWatched.Add(this, [this] { OnTimerRVWatched(); });
    // The ring leaves its parent because OnLateFrame places it at the hole's marker by position.
    transform()->SetParent(nullptr, true);
    if (!anim) anim = sceneObject()->GetComponentInChildren<engine::Animator>(true);
    // The ring rides the hole only in a round: in the menu it would cover the hole.
    if (GameEvents::state != GameEvents::State::PLAYING) sceneObject()->SetActive(false);
}

void UIHudTimer::OnReset() {
    if (anim) anim->Play("Idle");
    sceneObject()->SetActive(false);
    // Also cleared on a win or a fail, so the video's extra seconds do not carry into the next
    // round.
    RVTime = 0.0f;
}

void UIHudTimer::OnGameplayBegin() {
    // At a reset the countdown is made ready for the next round, but the timer shows only once
    // that round begins.
    sceneObject()->SetActive(GameEvents::state == GameEvents::State::PLAYING);
    // The full round time is counted from here, whatever was left before.
    startTime = engine::Time::time();
    lastShown_ = -1;
    ShowLabel(ShortNumber(roundTime()));
    if (timerProgress) {
        timerProgress->SetFillAmount(1.0f);
        timerProgress->color = colorRamp.Evaluate(0.0f);
    }
    // This method runs at each reset and each entry into gameplay, so the flag prevents a second
    // subscription. If the manager or its upgrade is not there yet, the flag stays false and the
    // next call tries again.
    if (!upgradeSubscribed_) {
        GameManager* manager = GameManager::instance();
        if (manager && manager->timeUpgrade) {
            upgradeSubscribed_ = true;
            manager->timeUpgrade->onLevelChanged.Add(this, [this] { SetRoundTime(); });
        }
    }
}

void UIHudTimer::OnTimerRVWatched() {
    // Set, not added: a second video in the same round leaves the bonus at 8 seconds.
    RVTime = 8.0f;
    SetRoundTime();
}

void UIHudTimer::SetRoundTime() {
    // The label may now hold a fraction such as 8.5; forgetting the last shown number makes the
    // next counted frame write whole seconds over it.
    lastShown_ = -1;
    ShowLabel(ShortNumber(roundTime()));
}

bool UIHudTimer::BonusScreenOpen() { return UIBonusBundleScreen::IsOpen(); }

void UIHudTimer::OnFrame() {
    if (GameEvents::state != GameEvents::State::PLAYING || UIBoosterScreen::watchingRVforBoosters || BonusScreenOpen())
        return;
    const float total = roundTime();
    // Rounded up, so 0 appears only when the time is fully used: in a 30 second round, 12.3
    // seconds in, 17.7 are left and 18 is shown.
    const int shown = static_cast<int>(std::ceil(total - (engine::Time::time() - startTime)));
    ShowShown(shown);
    if (timerProgress && total > 0.0f) {
        // The ring follows the whole seconds and so moves in steps: 18 of 30 fills 0.6 and reads
        // the ramp at 0.4. The clamp matters for fractional totals, where 9 shown of 8.5 would
        // exceed 1.
        const float part = engine::Mathf::Clamp01(static_cast<float>(shown) / total);
        timerProgress->SetFillAmount(part);
        timerProgress->color = colorRamp.Evaluate(1.0f - part);
    }
    if (shown <= 10 && anim) anim->Play("Pulse");
    if (shown <= 0) {
        // A long frame can jump past zero and leave a negative number on the label, so it is set
        // to 0 here.
        if (timer) timer->text = "0";
        // Leaving PLAYING makes the check at the top of OnFrame stop later frames, so the delayed
        // call below is created once.
        GameEvents::EnterPaused();
        Tavik::Core::SimpleTimer::Create(1.5f, [] {
            // The state may change during the 1.5 seconds, for example through a reset; the old
            // round's outcome is then dropped.
            if (GameEvents::state != GameEvents::State::PAUSED) return;
            Level* level = GameManager::currentLevel();
            // Without a level the index is -1, which falls on the fail side for a first revive
            // level of 0 or more.
            const int index = level ? level->levelIndex() : -1;
            if (index < ABTestManager::firstReviveLevel) {
                GameEvents::EnterLevelComplete(GameEvents::FinishState::FAIL);
            } else if (UIReviveScreen* revive = UIReviveScreen::instance.Get()) {
                revive->Show();
            }
        });
    }
}

void UIHudTimer::OnLateFrame() {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    if (hole && hole->timerMarker) transform()->SetPosition(hole->timerMarker->position());
}

void UIHudTimer::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("timer", timer);
    v("timerProgress", timerProgress);
    v("colorRamp", colorRamp);
    v("anim", anim);
    v("startTime", startTime);
    v("RVTime", RVTime);
}
