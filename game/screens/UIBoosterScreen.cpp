/*
 * Hands out boosters from the menu row and from a separate offer screen, the first use of each
 * free and later ones for a rewarded video, and runs the tutorial that teaches the row. A click
 * finds the booster's entry, checks its saved free use, and applies the boost at once or from the
 * video's callback. Applying it raises an activation event and sets the flags in GameManager or
 * raises a game event. The tutorial listens to the row's event to move from step to step. Timed
 * boosts outlive a round, so their effects are applied again whenever gameplay starts.
 */
#include "game/screens/UIBoosterScreen.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/TouchFilter.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "framework/persistence/Database.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "game/screens/UIMainScreen.h"
#include "services/AdManager.h"
#include "world/progression/TimedUpgrade.h"
#include "world/progression/TimedUpgradeManager.h"

ENGINE_REGISTER(UIBoosterScreen, UIBaseScreen);
ENGINE_REGISTER(UIBoostOfferScreen, UIBaseScreen);
ENGINE_REGISTER(UIBoosterFTUE, engine::Component);
ENGINE_METHOD(UIBoosterScreen, OnClickGet);
ENGINE_METHOD_NAMED(UIBoostOfferScreen, "Show", static_cast<bool (UIBoostOfferScreen::*)(const std::string&)>(&UIBoostOfferScreen::Show));
ENGINE_METHOD(UIBoostOfferScreen, OnClickGet);
ENGINE_METHOD(UIBoostOfferScreen, OnClickNoThanks);

using Tavik::Core::Database;

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

}  // namespace

// ---- 1. Saved free uses -------------------------------------------------------------------

bool BoosterFreeUse::Taken(std::string_view id) {
    // A missing entry reads as 0 and a failed read gives false, so in both cases the free use
    // still counts as open.
    auto read = Database::TryRead<int>(kStore, id, "0");
    return read && read.value() == 1;
}

void BoosterFreeUse::SetTaken(std::string_view id, bool value) { Database::Write<int>(kStore, id, value ? 1 : 0); }

// The flags are set even when no player exists; only the visible effect is skipped then. An id not
// handled here, such as "timer", does nothing, so callers deal with the timer themselves.
void ApplyBoosterEffect(std::string_view id) {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    if (id == "magnet") {
        GameManager::isMagnetBoostActive = true;
        if (hole) SetActive(hole->boostMagnetEffect, true);
    } else if (id == "income") {
        GameManager::isIncomeBoostActive = true;
        if (hole) SetActive(hole->boostIncomeEffect, true);
    } else if (id == "hole") {
        GameManager::isHoleSizeBoostActive = true;
        GameEvents::EnterHoleLevelUp();
    }
}

// ---- 2. UIBoosterScreen -------------------------------------------------------------------

void UIBoosterScreen::Boost::Fields(engine::FieldVisitor& v) {
    v("name", name);
    v("rvIcon", rvIcon);
    v("adType", adType);
    v("timedUpgrade", timedUpgrade);
    v("timedSeconds", timedSeconds);
}

void UIBoosterScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    GameEvents::onReset.Add(this, [this] { ShowOffers(); });
    GameEvents::onLevelFail.Add(this, [this] { HideOffers(); });
    GameEvents::onLevelWin.Add(this, [this] { HideOffers(); });
    GameEvents::onEnterGameplay.Add(this, [this] { ApplyRunningTimedBoosts(); });
    // The row sits on the menu and comes and goes with it: up at every reset, gone for the round.
    GameEvents::onReset.Add(this, [this] { Show(); });
    GameEvents::onEnterGameplay.Add(this, [this] { Hide(); });
    // A booster whose free use is gone carries the video icon from the start.
    for (Boost& b : boosts) SetActive(b.rvIcon, hasReceivedFreeBoost(b.name));
}

void UIBoosterScreen::Show() {
    UIBaseScreen::Show();
    EnableButtons(true);
}

// Also stores the position of the hit in boost; a miss leaves the old value there. The pointer
// leads into the vector and holds only until boosts changes.
UIBoosterScreen::Boost* UIBoosterScreen::Find(std::string_view id) {
    auto it = std::find_if(boosts.begin(), boosts.end(), [&](const Boost& b) { return b.name == id; });
    if (it == boosts.end()) return nullptr;
    boost = static_cast<int>(it - boosts.begin());
    return &*it;
}

void UIBoosterScreen::OnClickGet(const std::string& boostId) {
    Boost* entry = Find(boostId);
    if (!entry) {
        engine::Debug::LogError("no booster entry named " + boostId);
        return;
    }
    if (hasReceivedFreeBoost(boostId)) {
        // Set before the video is requested, so the callback cannot be overtaken by this line. The
        // callback clears it whether or not the video was watched, even if the screen is gone.
        watchingRVforBoosters = true;
        engine::Ref<UIBoosterScreen> self(this);
        Tavik::Ads::AdManager::ShowRewarded(entry->adType, [self, boostId](bool watched) {
            // The id is captured instead of the entry pointer, and ApplyBoost looks the entry up
            // again once the video is over.
            if (watched && self) self->ApplyBoost(boostId);
            watchingRVforBoosters = false;
        });
        return;
    }
    ApplyBoost(boostId);
    // Only the free path marks the use as taken; the video path is reached when that has already
    // happened.
    setHasReceivedFreeBoost(boostId, true);
}

void UIBoosterScreen::ApplyBoost(const std::string& boostId) {
    Boost* entry = Find(boostId);
    if (!entry) {
        engine::Debug::LogError("no booster entry named " + boostId);
        return;
    }
    // From now on the next use costs a video, so the icon comes on with the first activation.
    SetActive(entry->rvIcon, true);
    onBoostActivated(*entry);
    SetAnimLayer(boostId, false);
    // Needs both a name and a positive duration; otherwise the boost has just its immediate
    // effect. This comes before the timer's early return, so the timer can be a timed boost as
    // well.
    if (!entry->timedUpgrade.empty() && entry->timedSeconds > 0.0f) {
        if (TimedUpgradeManager* manager = TimedUpgradeManager::instance())
            manager->Add(entry->timedUpgrade, entry->timedSeconds, false);
    }
    if (boostId == "magnet") engine::Debug::Log("magnet");
    if (boostId == "timer") {
        GameEvents::EnterTimerRVWatched();
        return;
    }
    ApplyBoosterEffect(boostId);
}

// Repeats just the effects. It raises no activation event and adds no time, so the start of a
// round neither moves the tutorial on nor lengthens a boost.
void UIBoosterScreen::ApplyRunningTimedBoosts() {
    for (const Boost& b : boosts) {
        if (b.timedUpgrade.empty()) continue;
        TimedUpgrade* timed = TimedUpgradeManager::Get(b.timedUpgrade);
        if (!timed || !timed->isActive) continue;
        if (b.name == "timer") GameEvents::EnterTimerRVWatched();
        else ApplyBoosterEffect(b.name);
    }
}

void UIBoosterScreen::ShowOffers() {
    // A reset also drops a watching flag that is still set.
    watchingRVforBoosters = false;
    for (const char* name : {"magnet", "income", "timer"}) SetAnimLayer(name, true);
}

void UIBoosterScreen::HideOffers() {
    for (const char* name : {"magnet", "income", "timer"}) SetAnimLayer(name, false);
}

void UIBoosterScreen::SetAnimLayer(std::string_view name, bool on) {
    if (anim) anim->SetBool(name, on);
}

void UIBoosterScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("boosts", boosts);
}

// ---- 3. UIBoostOfferScreen ----------------------------------------------------------------

void UIBoostOfferScreen::Boost::Fields(engine::FieldVisitor& v) {
    v("name", name);
    v("description", description);
    v("icon", icon);
    v("adType", adType);
}

void UIBoostOfferScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
}

UIBoostOfferScreen::Boost* UIBoostOfferScreen::current() {
    return boost >= 0 && boost < static_cast<int>(boosts.size()) ? &boosts[static_cast<std::size_t>(boost)] : nullptr;
}

// Without a valid selection this is false, the same answer as for a free use still open, so Show
// has to set boost before asking.
bool UIBoostOfferScreen::hasReceivedFreeBoost() const {
    return boost >= 0 && boost < static_cast<int>(boosts.size()) &&
           BoosterFreeUse::Taken(boosts[static_cast<std::size_t>(boost)].name);
}

void UIBoostOfferScreen::setHasReceivedFreeBoost(bool value) {
    if (Boost* b = current()) BoosterFreeUse::SetTaken(b->name, value);
}

bool UIBoostOfferScreen::Show(const std::string& boostId) {
    auto it = std::find_if(boosts.begin(), boosts.end(), [&](const Boost& b) { return b.name == boostId; });
    // An unknown id is turned away before the base screen is shown, so the caller gets false and
    // the selection stays as it was.
    if (it == boosts.end()) {
        engine::Debug::LogError("no booster offer named " + boostId);
        return false;
    }
    UIBaseScreen::Show();
    boost = static_cast<int>(it - boosts.begin());
    if (boostIcon) boostIcon->sprite = it->icon;
    // Works on a copy, so the entry keeps its video prefix for later showings, when the free use
    // is gone.
    std::string description = it->description;
    SetActive(rvIcon, true);
    if (!hasReceivedFreeBoost()) {
        const std::string prefix = kVideoPrefix;
        // Removes every occurrence, searching from the beginning after each cut. The prefix must
        // not be empty, as it would then be found forever.
        for (std::size_t at = description.find(prefix); at != std::string::npos; at = description.find(prefix))
            description.erase(at, prefix.size());
        SetActive(rvIcon, false);
    }
    if (boostDescription) boostDescription->text = description;
    onBoostViewed(*it);
    EnableButtons(true);
    return true;
}

void UIBoostOfferScreen::Close() {
    // Without an animator there is nothing to play a closing animation, so the panel goes at once.
    if (anim) Hide();
    else HideInstant();
}

void UIBoostOfferScreen::OnClickGet() {
    Boost* entry = current();
    if (!entry) return;
    // Off before anything else, so a second click cannot claim twice. They come back only if the
    // video was not watched, as the screen closes in the other cases.
    EnableButtons(false);
    if (hasReceivedFreeBoost()) {
        engine::Ref<UIBoostOfferScreen> self(this);
        Tavik::Ads::AdManager::ShowRewarded(entry->adType, [self](bool watched) {
            if (!self) return;
            if (!watched) {
                self->EnableButtons(true);
                return;
            }
            self->Close();
            // Applies whichever offer boost selects at this moment, as the callback does not carry
            // the entry along.
            self->ApplyBoost();
        });
        return;
    }
    Close();
    ApplyBoost();
    setHasReceivedFreeBoost(true);
}

void UIBoostOfferScreen::OnClickNoThanks() {
    EnableButtons(false);
    Close();
}

void UIBoostOfferScreen::ApplyBoost() {
    Boost* entry = current();
    if (!entry) return;
    onBoostActivated(*entry);
    if (UIMainScreen* menu = UIMainScreen::instance.Get()) menu->SetAnimLayer(entry->name, false);
    // The timer has no effect of its own here; it is announced only through the activation event
    // above.
    if (entry->name != "timer") ApplyBoosterEffect(entry->name);
}

void UIBoostOfferScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("boostDescription", boostDescription);
    v("boostIcon", boostIcon);
    v("rvIcon", rvIcon);
    v("boosts", boosts);
}

// ---- 4. UIBoosterFTUE ---------------------------------------------------------------------

void UIBoosterFTUE::FTUE::Fields(engine::FieldVisitor& v) {
    v("area", area);
    v("hand", hand);
    v("revealElement", revealElement);
}

bool UIBoosterFTUE::hasBeenShown() {
    auto read = Database::TryRead<int>("ftue", "boosters", "0");
    return read && read.value() == 1;
}

void UIBoosterFTUE::SetHasBeenShown(bool value) { Database::Write<int>("ftue", "boosters", value ? 1 : 0); }

void UIBoosterFTUE::OnCreate() {
    // Inactive children are searched too, because the panel holding the filter may be off at this
    // point.
    unmaskRaycast = GetComponentInChildren<engine::TouchFilter>(/*includeInactive=*/true);
    HideFTUE();
    GameEvents::onReset.Add(this, [this] { CheckFirstTimeInMenu(); });
}

void UIBoosterFTUE::OnStart() {
    UIBoosterScreen::onBoostActivated.Add(this, [this](const UIBoosterScreen::Boost& b) {
        // Boosts are also activated outside the tutorial, and those must not open it. Within it,
        // step 0 waits for the magnet, step 1 for income and step 2 for the timer, which ends it.
        if (!showingFTUE) return;
        if (b.name == "magnet") ShowFTUE(1);
        else if (b.name == "income") ShowFTUE(2);
        else if (b.name == "timer") {
            // Must be saved before hiding: HideStep reads it to decide whether the revealed
            // elements stay. In the other order they would vanish as the tutorial ends.
            SetHasBeenShown(true);
            HideFTUE();
        }
    });
}

void UIBoosterFTUE::CheckFirstTimeInMenu() {
    auto upgrades = Database::TryRead<int>("ftue", "upgrades", "0");
    const bool upgradesDone = upgrades && upgrades.value() == 1;
    Level* level = LevelDatabase::currentLevel();
    // Starts only at level index 2, once the upgrades tutorial is done and while this one has not
    // been finished. If it is broken off, the next reset at that level begins again at step 0.
    if (upgradesDone && !hasBeenShown() && level && level->levelIndex() == 2) ShowFTUE(0);
}

void UIBoosterFTUE::ShowFTUE(int index) {
    showingFTUE = true;
    currentStep = index;
    SetActive(panel, true);
    // Exactly one step is shown and the others are hidden, so a step can be entered from any
    // other. The touch filter is pointed at the area of the step on show.
    for (std::size_t i = 0; i < ftues.size(); ++i) {
        FTUE& step = ftues[i];
        if (static_cast<int>(i) != index) {
            HideStep(step);
            continue;
        }
        SetActive(step.area, true);
        SetActive(step.hand, true);
        SetActive(step.revealElement, true);
        if (unmaskRaycast) unmaskRaycast->target = step.area;
    }
}

void UIBoosterFTUE::HideStep(FTUE& step) {
    SetActive(step.area, false);
    SetActive(step.hand, false);
    // An element to be revealed stays hidden until its step comes, and remains visible for good
    // once the tutorial has been finished.
    SetActive(step.revealElement, hasBeenShown());
}

void UIBoosterFTUE::HideFTUE() {
    showingFTUE = false;
    currentStep = -1;
    SetActive(panel, false);
    for (FTUE& step : ftues) HideStep(step);
}

// The touch filter is left out because OnCreate looks it up, and the current step because it is
// working state.
void UIBoosterFTUE::Fields(engine::FieldVisitor& v) {
    v("panel", panel);
    v("ftues", ftues);
}
