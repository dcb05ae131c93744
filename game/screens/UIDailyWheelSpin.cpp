/*
 * Runs a prize wheel that is free once every 24 hours and can be spun sooner by watching a
 * rewarded video. StartSpin picks the prize and saves it with the time before anything turns;
 * OnFrame then drives StepSpin until the wheel rests, and Redeem grants the prize and clears the
 * saved mark. A spin cut short is paid later by PayPendingPrize. The preference store holds the
 * state between runs, while lastSpin_ and neverSpun_ mirror it for the per-frame countdown.
 */
#include "game/screens/UIDailyWheelSpin.h"

#include <cmath>
#include <cstdio>

#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Random.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/DateTimeText.h"
#include "framework/input/HapticUtil.h"
#include "game/core/GameEvents.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIHudScreen.h"
#include "game/screens/UIMainScreen.h"
#include "services/AdManager.h"

ENGINE_REGISTER(UIDailyWheelSpin, UIBaseScreen);
ENGINE_METHOD(UIDailyWheelSpin, StartSpin);
ENGINE_METHOD(UIDailyWheelSpin, RV_ResetWheel);
ENGINE_METHOD(UIDailyWheelSpin, CloseWheel);

using engine::Mathf;
using engine::PreferenceStore;

namespace {
constexpr const char* kLastClickedTime = "LastClickedTime";
constexpr const char* kCanSpinWheel = "canSpinWheel";
// Holds the index in wheelUnlockables of a prize chosen but not yet granted; -1 or a missing key
// means nothing is owed.
constexpr const char* kPendingPrize = "WheelPendingPrize";
}  // namespace

// ---- 1. The saved state -------------------------------------------------------------------

std::string WheelClock::FormatTime(engine::DateTime local) {
    return engine::FormatDateTime(engine::ToFields(local), kTimeFormat, engine::Culture::Invariant());
}

std::optional<engine::DateTime> WheelClock::ParseTime(std::string_view text) {
    if (text.empty()) return std::nullopt;
    engine::Result<engine::DateTimeFields> fields =
        engine::ParseDateTimeExact(text, kTimeFormat, engine::Culture::Invariant());
    if (!fields) return std::nullopt;
    // The text carries local time, so it is read back as Local to be comparable with
    // DateTime::Now.
    return engine::ToDateTime(*fields, engine::DateTimeKind::Local);
}

bool WheelClock::SpinDue(std::string_view savedTime, engine::DateTime now) {
    const std::optional<engine::DateTime> saved = ParseTime(savedTime);
    // A missing or unreadable time counts as due. The comparison is strict: at exactly 24 hours
    // the wheel still waits.
    return !saved || now > saved->AddHours(24);
}

std::string WheelClock::CountdownText(engine::TimeSpan remaining) {
    // A negative span is shown by its size, without a sign.
    if (remaining < engine::TimeSpan::Zero()) remaining = -remaining;
    const long long hours = remaining.ticks / engine::TimeSpan::TicksPerHour;
    char text[48];
    // Hours are the whole span's total and are not wrapped at a day, so 23 h 5 min 9 s gives
    // "23hr:05m:09s" and 30 hours would give "30hr:00m:00s".
    std::snprintf(text, sizeof text, "%02lldhr:%02dm:%02ds", hours, remaining.Minutes(), remaining.Seconds());
    return text;
}

// ---- 2. The prize choice ------------------------------------------------------------------

void UIDailyWheelSpin::SpinProbablity::Fields(engine::FieldVisitor& v) {
    v("SpinProbablityName", SpinProbablityName);
    v("rarityType", rarityType);
    v("probablity", probablity);
}

// Picks a rarity first, then a sector of that rarity. `pick(n)` must return an index from 0 to n -
// 1. Returns null only when no sector is alive.
WheelUnlockable* UIDailyWheelSpin::ChoosePrize(std::span<const SpinProbablity> weights,
                                               std::span<const engine::Ref<WheelUnlockable>> sectors, float r,
                                               const std::function<int(int)>& pick) {
    std::vector<WheelUnlockable*> live;
    for (const auto& sector : sectors)
        if (sector) live.push_back(sector.Get());
    if (live.empty()) return nullptr;

    std::vector<WheelUnlockable::WheelRarity> candidates;
    const SpinProbablity* largest = nullptr;
    for (const SpinProbablity& entry : weights) {
        // Each entry whose weight reaches r qualifies, and the pick among them is even. With
        // weights 0.6, 0.3 and 0.1, r = 0.25 leaves the first two, r = 0.05 leaves all three, and
        // r = 0.8 leaves none, so the largest weight decides.
        if (entry.probablity >= r) candidates.push_back(entry.rarityType);
        if (!largest || entry.probablity > largest->probablity) largest = &entry;
    }
    WheelUnlockable::WheelRarity rarity = WheelUnlockable::WheelRarity::COMMON;
    if (!candidates.empty()) rarity = candidates[static_cast<std::size_t>(pick(static_cast<int>(candidates.size())))];
    else if (largest) rarity = largest->rarityType;

    auto ofRarity = [&live](WheelUnlockable::WheelRarity wanted) {
        std::vector<WheelUnlockable*> found;
        for (WheelUnlockable* sector : live)
            if (sector->wheelRarity == wanted) found.push_back(sector);
        return found;
    };
    std::vector<WheelUnlockable*> pool = ofRarity(rarity);
    // The chosen rarity may have no live sector; COMMON stands in, and after that any live sector,
    // so the pool is never empty at the final pick.
    if (pool.empty()) pool = ofRarity(WheelUnlockable::WheelRarity::COMMON);
    if (pool.empty()) {
        engine::Debug::LogError("daily wheel: no sector of rarity " + std::string(WheelUnlockable::RarityName(rarity)) +
                                " and no COMMON sector; the prize is any sector");
        pool = live;
    }
    return pool[static_cast<std::size_t>(pick(static_cast<int>(pool.size())))];
}

// ---- 3. The screen ------------------------------------------------------------------------

void UIDailyWheelSpin::OnCreate() {
    UIBaseScreen::OnCreate();
    instance = this;
    if (newNotification) newNotification->SetActive(ShowWheelToPlayer());
}

void UIDailyWheelSpin::OnStart() {
    for (const auto& sector : wheelUnlockables) {
        if (!sector) continue;
        switch (sector->unlockableType) {
            case WheelUnlockable::UnlockableType::GEMS:
                sector->SetupUnlockable(gemSprite);
                break;
            case WheelUnlockable::UnlockableType::MONEY:
                sector->SetupUnlockable(coinSprite);
                break;
            case WheelUnlockable::UnlockableType::SKIN:
                sector->SetupUnlockable(nullptr);
                engine::Debug::LogWarning("daily wheel: sector " + sector->sceneObject()->name +
                                          " is a SKIN prize, which grants nothing");
                break;
        }
    }
    // The local player may not exist yet; OnFrame then keeps trying until the check has been made.
    PayPendingPrize();
}

bool UIDailyWheelSpin::ShowWheelToPlayer() {
    return WheelClock::SpinDue(PreferenceStore::Current().GetString(kLastClickedTime), engine::DateTime::Now());
}

// A store without the key reads as true, which marks a player who has not spun yet. StartSpin
// writes false.
bool UIDailyWheelSpin::canSpinWheel() { return PreferenceStore::Current().GetInt(kCanSpinWheel, 1) != 0; }

void UIDailyWheelSpin::SetCanSpinWheel(bool value) {
    PreferenceStore::Current().SetInt(kCanSpinWheel, value ? 1 : 0);
    PreferenceStore::Current().Save();
}

void UIDailyWheelSpin::Show() {
    // A spinning wheel is already up; showing it again must not turn it back mid-spin.
    if (spin_.active) return;
    UIBaseScreen::Show();
    const bool due = ShowWheelToPlayer();
    EnableStateUI(due, !due, false);
    if (wheelObjet) wheelObjet->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    if (newNotification) newNotification->SetActive(false);
    notificationShown = true;
}

// Without an animation state machine the base's Hide does nothing: the panel goes at once then.
void UIDailyWheelSpin::CloseWheel() {
    if (spin_.active) return;
    if (anim) UIBaseScreen::Hide();
    else UIBaseScreen::HideInstant();
}

// The three state objects are switched together, so each caller names the whole state and none is
// left over from the previous one.
void UIDailyWheelSpin::EnableStateUI(bool regularStateActive, bool ADStateActive, bool spinningStateActive) {
    if (ableToSpin) ableToSpin->SetActive(regularStateActive);
    if (cooldown) cooldown->SetActive(ADStateActive);
    if (spinning) spinning->SetActive(spinningStateActive);
}

void UIDailyWheelSpin::OnFrame() {
    if (!pendingChecked_) PayPendingPrize();
    if (menuButton) {
        // Up in the menu, beside the menu's own buttons, and not over another screen.
        bool up = GameEvents::state == GameEvents::State::MENU && !(panel && panel->activeSelf());
        for (const auto& screen : objects) {
            UIBaseScreen* other = screen.Get();
            // The menu, HUD and booster screens may be up beside the button; another screen hides
            // it only when its panel is active in the hierarchy. Once `up` is false the remaining
            // entries are skipped.
            if (!up || !other || other == this || other == UIBoosterScreen::instance.Get() ||
                other == UIMainScreen::instance.Get() || other == UIHudScreen::instance.Get())
                continue;
            if (other->panel && other->panel->activeInHierarchy()) up = false;
        }
        if (menuButton->activeSelf() != up) menuButton->SetActive(up);
    }
    UpdateFormattedTime();
    if (spin_.active) StepSpin(engine::Time::deltaTime());
}

// Reads the saved state once and keeps it: this screen is its only writer, and the per-frame
// path then neither reads the store nor parses text.
void UIDailyWheelSpin::UpdateFormattedTime() {
    if (!savedLoaded_) {
        neverSpun_ = canSpinWheel();
        lastSpin_ = WheelClock::ParseTime(PreferenceStore::Current().GetString(kLastClickedTime));
        savedLoaded_ = true;
    }
    // Before the first spin there is no wait to count down.
    if (neverSpun_) return;
    const engine::DateTime now = engine::DateTime::Now();
    // This is SpinDue's rule turned round, applied to the cached time: the wait lasts through the
    // 24th hour exactly.
    if (lastSpin_ && !(now > lastSpin_->AddHours(24))) {
        const engine::TimeSpan remaining = lastSpin_->AddHours(24) - now;
        const std::int64_t second = remaining.ticks / engine::TimeSpan::TicksPerSecond;
        // The label is rebuilt only when the whole second changes, not on each frame.
        if (countdown && second != shownSecond_) {
            countdown->text = WheelClock::CountdownText(remaining);
            shownSecond_ = second;
        }
        if (newNotification && newNotification->activeSelf()) newNotification->SetActive(false);
    } else if (cooldown && cooldown->activeSelf()) {
        if (newNotification) newNotification->SetActive(true);
        // Switching the cooldown object off also makes this branch false on the next frame, so the
        // change to the ready state happens once per wait.
        EnableStateUI(true, false, false);
    }
}

// The 24 hours are not tested here, which lets RV_ResetWheel start a spin during the wait. Either
// way the new spin restarts the wait from now.
void UIDailyWheelSpin::StartSpin() {
    if (spin_.active) return;
    WheelUnlockable* prize = SpinWheel();
    // Nothing to win: the spin is refused before anything is saved.
    if (!prize) {
        engine::Debug::LogError("daily wheel: no sectors, the spin is refused");
        return;
    }
    int index = 0;
    while (wheelUnlockables[static_cast<std::size_t>(index)].Get() != prize) ++index;
    const std::string now = WheelClock::FormatTime(engine::DateTime::Now());
    PreferenceStore& store = PreferenceStore::Current();
    store.SetString(kLastClickedTime, now);
    store.SetInt(kPendingPrize, index);
    engine::Debug::Log("Player clicked the wheel, saving time: " + now);
    notificationShown = false;
    // Parsing the saved text back gives the cache the same value, at the same precision, that the
    // next run will load.
    lastSpin_ = WheelClock::ParseTime(now);
    neverSpun_ = false;
    savedLoaded_ = true;
    SetCanSpinWheel(false);  // flushes the time and the pending prize with it
    BeginSpin(prize, 2);
}

void UIDailyWheelSpin::RV_ResetWheel() {
    // The screen may be gone when the video ends, so the callback tests its Ref. An unwatched
    // video changes nothing.
    engine::Ref<UIDailyWheelSpin> self(this);
    Tavik::Ads::AdManager::ShowRewarded(ResetWheelRV, [self](bool watched) {
        if (watched && self) self->StartSpin();
    });
}

WheelUnlockable* UIDailyWheelSpin::SpinWheel() {
    return ChoosePrize(probablityWeights, wheelUnlockables, engine::Random::value(),
                       [](int n) { return engine::Random::Range(0, n); });
}

float UIDailyWheelSpin::WheelAngle() const { return wheelObjet ? wheelObjet->localEulerAngles().z : 0.0f; }

void UIDailyWheelSpin::BeginSpin(WheelUnlockable* unlockable, int minRevolutions) {
    if (closeButton) closeButton->SetActive(false);
    EnableStateUI(false, false, true);
    const float a = WheelAngle();
    spin_.active = true;
    spin_.prize = unlockable;
    spin_.target = unlockable->targetZRot + a + (a < 5.0f ? 360.0f : 0.0f);
    // With the 2 passed by StartSpin, the wheel must turn 720 degrees before it may slow or stop.
    spin_.minimumAngle = static_cast<float>(minRevolutions) * 360.0f;
    spin_.speed = InitialRotationSpeed;
    spin_.turned = 0.0f;
    StepSpin(engine::Time::deltaTime());
}

void UIDailyWheelSpin::StepSpin(float deltaTime) {
    EnableStateUI(false, false, true);
    float step = spin_.speed * deltaTime;
    // Once the minimum is turned the wheel never steps past its target, so a curve that does
    // not slow it enough still stops it on the sector instead of turning forever.
    if (spin_.turned + step >= spin_.minimumAngle) {
        // The remaining way is measured forward only, from 0 up to 360. With the minimum already
        // turned, 3 degrees left and a step of 8, the wheel turns just 3.
        const float ahead = Mathf::Repeat(spin_.target - WheelAngle(), 360.0f);
        if (spin_.turned >= spin_.minimumAngle && ahead < step) step = ahead;
    }
    if (wheelObjet) wheelObjet->Rotate(engine::Vector3(0.0f, 0.0f, 1.0f), step);
    spin_.turned += step;
    if (spin_.turned < spin_.minimumAngle) return;
    // Reduces the gap to the shorter way round. At 350 with a target of 370, Repeat gives 340,
    // which becomes -20 and then a distance of 20.
    float d = Mathf::Clamp(Mathf::Repeat(WheelAngle() - spin_.target, 360.0f), 0.0f, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    d = std::fabs(d);
    if (d > kSlowingWindow) return;
    // The curve is read from 0 at the edge of the slowing window to 1 at the target, and its
    // clamped value blends the speed from the initial to the minimum one.
    spin_.speed = Mathf::Lerp(InitialRotationSpeed, MinRotationSpeed,
                              Mathf::Clamp01(decelerationCurve.Evaluate(1.0f - d / kSlowingWindow)));
    if (d > kStopThreshold) return;
    spin_.active = false;
    if (closeButton) closeButton->SetActive(true);
    // A sector destroyed during the spin grants nothing here, and its pending mark stays saved.
    if (WheelUnlockable* prize = spin_.prize.Get()) Redeem(*prize);
    HapticUtil::Haptic(engine::HapticKind::Success);
    EnableStateUI(false, true, false);
}

void UIDailyWheelSpin::Redeem(WheelUnlockable& prize) {
    prize.RedeemUnlockable();
    lastPrize_ = prize.PrizeText();
    // The mark is cleared only after the grant, so an interruption before this line leaves the
    // prize owed instead of lost.
    PreferenceStore::Current().SetInt(kPendingPrize, -1);
    PreferenceStore::Current().Save();
}

void UIDailyWheelSpin::PayPendingPrize() {
    // A running spin redeems its own prize when it stops, so the check waits for it as well as for
    // the local player. It then runs once per screen instance.
    if (pendingChecked_ || spin_.active || !PlayerCharacter::localPlayer) return;
    pendingChecked_ = true;
    const int index = PreferenceStore::Current().GetInt(kPendingPrize, -1);
    if (index < 0) return;
    // The index comes from an earlier run and may not fit the present sector list. Such a mark is
    // erased, so the warning does not return on the next run.
    if (static_cast<std::size_t>(index) >= wheelUnlockables.size() || !wheelUnlockables[static_cast<std::size_t>(index)]) {
        engine::Debug::LogWarning("daily wheel: the pending prize names no sector (" + std::to_string(index) +
                                  "), dropped");
        PreferenceStore::Current().SetInt(kPendingPrize, -1);
        PreferenceStore::Current().Save();
        return;
    }
    engine::Debug::Log("daily wheel: paying the prize of a spin that did not stop");
    Redeem(*wheelUnlockables[static_cast<std::size_t>(index)]);
}

void UIDailyWheelSpin::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("probablityWeights", probablityWeights);
    v("wheelUnlockables", wheelUnlockables);
    v("ResetWheelRV", ResetWheelRV);
    v("wheelObjet", wheelObjet);
    v("decelerationCurve", decelerationCurve);
    v("closeButton", closeButton);
    v("ableToSpin", ableToSpin);
    v("cooldown", cooldown);
    v("spinning", spinning);
    v("countdown", countdown);
    v("gemSprite", gemSprite);
    v("coinSprite", coinSprite);
    v("newNotification", newNotification);
    v("notificationShown", notificationShown);
    v("menuButton", menuButton);
}
