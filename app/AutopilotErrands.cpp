// The autopilot between rounds: the end scene's stacks and its new stall, the skin offer, the
// daily wheel, the shop (through its tabs) or a booster, the level map.
// Everything goes through taps on the buttons a player sees.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ostream>

#include "app/Autopilot.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UIText.h"
#include "framework/data/Currency.h"
#include "game/meta/EndGameScene.h"
#include "game/meta/HoleSkin.h"
#include "game/screens/ScreenMapGraph.h"
#include "game/screens/UIBoosterScreen.h"
#include "game/screens/UIDailyWheelSpin.h"
#include "game/screens/UIEndScreen.h"
#include "game/screens/UISettingsScreen.h"
#include "game/screens/UISkinShopScreen.h"
#include "game/screens/UISkinUnlockScreen.h"
#include "game/screens/UITipScreens.h"
#include "game/screens/UIUpgradeFTUE.h"
#include "publisher/sdk/LBSDK.h"
#include "services/AdManager.h"

namespace hole {

namespace {

engine::UIButton* ButtonAt(engine::Component* owner, const char* path) {
    if (!owner) return nullptr;
    engine::Transform* t = owner->transform()->Find(path);
    return t ? t->sceneObject()->GetComponent<engine::UIButton>() : nullptr;
}

bool PanelUp(const UIBaseScreen* screen) { return screen && screen->panel && screen->panel->activeSelf(); }

// A skin that can be bought now: purchaseable, and the player holds its price.
HoleSkin* AffordableSkin() {
    HoleSkinDatabase* database = HoleSkinDatabase::instance();
    if (!database) return nullptr;
    for (const auto& ref : database->list)
        if (HoleSkin* skin = ref.Get(); skin && skin->isPurchaseable() && skin->canAffordPurchasebleItem()) return skin;
    return nullptr;
}

// The shop's tabs show one list at a time: the tab whose label names the row's list.
engine::UIButton* TabOf(UISkinShopScreen* shop, UISkinShopListItem* row) {
    engine::Transform* panel = shop->transform()->Find("Panel");
    engine::Transform* list = row->transform()->parent();
    if (!panel || !list) return nullptr;
    for (std::size_t i = 0; i < panel->childCount(); ++i) {
        engine::Transform* tab = panel->GetChild(i);
        engine::Transform* label = tab->Find("Label");
        const engine::UIText* text = label ? label->sceneObject()->GetComponent<engine::UIText>() : nullptr;
        if (text && text->text == list->sceneObject()->name) return tab->sceneObject()->GetComponent<engine::UIButton>();
    }
    return nullptr;
}

}  // namespace

bool Autopilot::VisitEndScene() {
    if (GameEvents::state != GameEvents::State::COMPLETE) return false;
    // The last level of a block shows the next block's stall and vehicle: claimed.
    if (UIScreenNewStall* stall = UIScreenNewStall::instance.Get(); PanelUp(stall) && stall->isVisible()) {
        if (TapWhenUp(ButtonAt(stall, "Panel/Claim"))) waitFrames_ = 10;
        return true;
    }
    UIEndScreen* screen = UIEndScreen::instance.Get();
    if (!PanelUp(screen)) return false;
    for (const auto& item : screen->activeListItems) {
        if (!item || item->finished || item->quantity == 0) continue;
        if (TapWhenUp(item->button.Get())) waitFrames_ = 5;
        return true;
    }
    return false;  // every stack is on its way: the customers come by themselves
}

bool Autopilot::AnswerSkinOffer() {
    UISkinUnlockScreen* offer = UISkinUnlockScreen::instance.Get();
    if (!PanelUp(offer)) {
        // Claimed when the skin offered is the one worn now.
        if (!offered_.empty() && HoleSkinDatabase::Get(offered_) && HoleSkinDatabase::Get(offered_)->isSelected())
            claimed_ = "skin " + offered_ + " (video)";
        offered_.clear();
        return false;
    }
    if (Tavik::Ads::AdManager::isWatchingAd) return true;  // an ad covers the screen
    if (offered_.empty()) {
        HoleSkin* skin = offer->unlockedSkin.Get();
        if (TapWhenUp(ButtonAt(offer, "Panel/Claim"))) {
            offered_ = skin ? skin->type : "?";
            waitFrames_ = 30;
            return true;
        }
    } else if (TapWhenUp(ButtonAt(offer, "Panel/No Thanks"))) {
        // Still offered once the video is over, or when it never came: no, thanks.
        waitFrames_ = 30;
        return true;
    }
    return false;  // its buttons are out of sight (mid-animation, or under another screen)
}

bool Autopilot::RunMenuErrands() {
    UIBoosterScreen* boosters = UIBoosterScreen::instance.Get();
    ScreenMapGraph* map = ScreenMapGraph::instance.Get();
    // The wheel keeps its own count of frames: a video watched there must not use up the rest.
    if (SpinTheWheel()) return true;
    // A screen that does not answer its taps must not keep the autopilot from playing.
    if (++errandFrames_ > kErrandFrameBudget) {
        out_ << "autopilot: the errands after round " << roundsFinished_ + 1 << " gave up at step " << errandStep_
             << " (shop " << (PanelUp(UISkinShopScreen::instance.Get()) ? "up" : "down") << ", map "
             << (PanelUp(map) ? "up" : "down") << ")\n";
        WriteRoundLine();
        return false;
    }
    switch (errandStep_) {
        case 0:  // the shop or a booster
            if (BuyWhatItCan()) return true;
            errandStep_ = 1;
            return true;
        case 1:  // a look at the map
            if (!map || !boosters) {
                errandStep_ = 3;
                return true;
            }
            if (TapWhenUp(ButtonAt(boosters, "Panel/Map"))) {
                errandStep_ = 2;
                waitFrames_ = 30;
            } else {
                errandStep_ = 3;
            }
            return true;
        case 2:
            if (PanelUp(map) && map->backBTN) {
                if (TapWhenUp(map->backBTN->sceneObject()->GetComponent<engine::UIButton>())) waitFrames_ = 5;
                if (PanelUp(map)) return true;
            }
            errandStep_ = 3;
            return true;
        default:
            if (VisitSettings()) return true;
            WriteRoundLine();
            return false;
    }
}

// One step per frame. False when there is nothing (more) to do at the wheel in this visit.
bool Autopilot::SpinTheWheel() {
    UIDailyWheelSpin* wheel = UIDailyWheelSpin::instance.Get();
    if (!wheel || wheelDone_) return false;
    if (++wheelFrames_ > kWheelFrameBudget) {
        out_ << "autopilot: the wheel after round " << roundsFinished_ + 1 << " gave up\n";
        wheelDone_ = true;
        return false;
    }
    if (Tavik::Ads::AdManager::isWatchingAd) return true;  // the extra-spin video plays
    if (!PanelUp(wheel)) {
        const bool badge = wheel->newNotification && wheel->newNotification->activeSelf();
        const bool cooling = !UIDailyWheelSpin::canSpinWheel() && !UIDailyWheelSpin::ShowWheelToPlayer();
        if (badge || (cooling && !wheelVideoTaken_)) {
            if (TapWhenUp(ButtonAt(wheel, "Menu Button"))) {
                waitFrames_ = 5;
                return true;
            }
            // The menu's buttons come up a moment after the round's screens go.
            if (wheelFrames_ < kWheelButtonFrames) return true;
        }
        wheelDone_ = true;
        return false;
    }
    if (wheel->isSpinning()) {
        wheelSawSpin_ = true;
        // A video that brought no spin (none was ready) is tried again after a later round.
        if (wheelByVideo_) wheelVideoTaken_ = true;
        return true;
    }
    if (!wheelTapped_) {
        if (wheel->ableToSpin && wheel->ableToSpin->activeSelf() && TapWhenUp(ButtonAt(wheel, "Panel/Spin State/Spin"))) {
            wheelTapped_ = true;
            return true;
        }
        // The countdown is read a moment first: a video just watched elsewhere needs that
        // long before the next one is ready.
        const bool cooling = !wheelVideoTaken_ && wheel->cooldown && wheel->cooldown->activeSelf();
        if (cooling && ++wheelWaitFrames_ < kWheelReadFrames) return true;
        if (cooling && TapWhenUp(ButtonAt(wheel, "Panel/Cooldown State/Video"))) {
            wheelTapped_ = wheelByVideo_ = true;
            wheelWaitFrames_ = 0;
            waitFrames_ = 10;
            return true;
        }
    } else if (!wheelSawSpin_ && ++wheelWaitFrames_ < kWheelStartFrames) {
        return true;  // the spin starts once the video was watched
    }
    // Stopped (or never started): the prize is read and the wheel closed with its own button.
    if (wheelSawSpin_) wheelPrize_ = "wheel " + wheel->lastPrize() + (wheelByVideo_ ? " (video)" : "");
    if (TapWhenUp(ButtonAt(wheel, "Panel/Close"))) waitFrames_ = 5;
    wheelDone_ = true;
    return true;
}

bool Autopilot::VisitSettings() {
    if (settingsStep_ < 0) return false;
    UISettingsScreen* settings = engine::FindObjectOfType<UISettingsScreen>();
    if (!settings) {
        settingsStep_ = -1;
        return false;
    }
    // Each step is one tap; a button out of sight ends the visit (closed when it is up).
    static constexpr const char* kSteps[] = {"Open Button", "Panel/Haptics", "Panel/Haptics", "Panel/Privacy", "Panel/Close"};
    const int steps = static_cast<int>(std::size(kSteps));
    if (settingsStep_ < steps && TapWhenUp(ButtonAt(settings, kSteps[settingsStep_]))) {
        if (settingsStep_ == 1 || settingsStep_ == 2)
            out_ << "autopilot: settings, haptics " << (Tavik::UI::BaseUISettingsScreen::hapticsEnabled() ? "off" : "on") << '\n';
        if (settingsStep_ == 3) out_ << "autopilot: settings, privacy (consent management)\n";
        ++settingsStep_;
        waitFrames_ = 10;
        return true;
    }
    if (PanelUp(settings) && settingsStep_ < steps - 1) {
        settingsStep_ = steps - 1;  // a step could not be taken: straight to closing
        return true;
    }
    settingsStep_ = -1;
    return false;
}

bool Autopilot::CloseLeftOpen() {
    if (UIDailyWheelSpin* wheel = UIDailyWheelSpin::instance.Get();
        PanelUp(wheel) && !wheel->isSpinning() && TapWhenUp(ButtonAt(wheel, "Panel/Close"))) {
        waitFrames_ = 5;
        return true;
    }
    UISkinShopScreen* shop = UISkinShopScreen::instance.Get();
    if (PanelUp(shop) && TapWhenUp(ButtonAt(shop, "Panel/Close"))) {
        waitFrames_ = 5;
        return true;
    }
    return false;
}

// One step per frame: open the shop, buy, wear it, close; or tap a booster whose free use is
// still open. False when there is nothing (more) to do.
bool Autopilot::BuyWhatItCan() {
    UISkinShopScreen* shop = UISkinShopScreen::instance.Get();
    UIBoosterScreen* boosters = UIBoosterScreen::instance.Get();
    if (PanelUp(shop)) {
        for (UISkinShopListItem* row : shop->sceneObject()->GetComponentsInChildren<UISkinShopListItem>()) {
            HoleSkin* skin = row->skin();
            if (!skin) continue;
            const bool buy = bought_ == "nothing" && skin->isPurchaseable() && skin->canAffordPurchasebleItem();
            const bool wear = bought_ == "skin " + skin->type && skin->isPurchased() && !skin->isSelected() && !selectTapped_;
            if (!buy && !wear) continue;
            engine::UIButton* button = buy ? row->buyButton.Get() : row->itemButton.Get();
            if (!InSight(button)) {
                // A row in sight whose button is covered cannot be bought or worn: the next one.
                if (InSight(row->itemButton.Get())) continue;
                // Its list is behind another tab: that tab first, once per visit, so that two
                // rows out of reach do not keep it switching between their tabs.
                engine::UIButton* tab = TabOf(shop, row);
                if (std::find(tabsTapped_.begin(), tabsTapped_.end(), tab) != tabsTapped_.end()) continue;
                if (!TapWhenUp(tab)) continue;
                tabsTapped_.push_back(tab);
            } else if (TapWhenUp(button)) {
                if (buy) bought_ = "skin " + skin->type;
                else selectTapped_ = true;
            }
            waitFrames_ = 5;
            return true;
        }
        // A buy that did not go through is not reported.
        if (bought_.rfind("skin ", 0) == 0 && !(HoleSkinDatabase::Get(bought_.substr(5)) &&
                                                HoleSkinDatabase::Get(bought_.substr(5))->isPurchased()))
            bought_ = "nothing";
        TapWhenUp(ButtonAt(shop, "Panel/Close"));
        waitFrames_ = 5;
        return true;
    }
    if (bought_ == "nothing" && !shopTried_ && AffordableSkin() && TapWhenUp(ButtonAt(boosters, "Panel/Shop"))) {
        shopTried_ = true;
        waitFrames_ = 10;
        return true;
    }
    if (bought_ == "nothing" && boosters && PanelUp(boosters)) {
        for (const UIBoosterScreen::Boost& boost : boosters->boosts) {
            if (UIBoosterScreen::hasReceivedFreeBoost(boost.name)) continue;
            std::string path = "Panel/" + boost.name;
            path[6] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[6])));
            if (TapWhenUp(ButtonAt(boosters, path.c_str()))) {
                bought_ = "booster " + boost.name + " (free)";
                waitFrames_ = 5;
                return true;
            }
        }
    }
    return false;
}

bool Autopilot::FollowGuides() {
    if (!guidesFound_) {
        guidesFound_ = true;
        intro_ = engine::FindObjectOfType<ScreenFTUE>(/*includeInactive=*/true);
        boosterWalkthrough_ = engine::FindObjectOfType<UIBoosterFTUE>(/*includeInactive=*/true);
    }
    if (PanelUp(intro_.Get())) {
        // Read for a second, as a player reads a panel before pressing its button.
        if (!introRead_) {
            introRead_ = true;
            waitFrames_ = kIntroReadFrames;
            return true;
        }
        if (!TapWhenUp(ButtonAt(intro_.Get(), "Panel/Button"))) return false;
        out_ << "autopilot: intro panel dismissed\n";
        waitFrames_ = 10;
        return true;
    }
    // The walkthrough up and the area its hand points at.
    const char* name = nullptr;
    engine::SceneObject* area = nullptr;
    int step = -1, steps = 0;
    if (UIUpgradeFTUE* upgrades = UIUpgradeFTUE::instance.Get(); upgrades && upgrades->showingFTUE) {
        name = "upgrade";
        step = upgrades->currentStep;
        steps = static_cast<int>(upgrades->ftues.size());
        if (step >= 0 && step < steps) area = upgrades->ftues[step].area.Get();
    } else if (auto* boosters = static_cast<UIBoosterFTUE*>(boosterWalkthrough_.Get()); boosters && boosters->showingFTUE) {
        name = "booster";
        step = boosters->currentStep;
        steps = static_cast<int>(boosters->ftues.size());
        if (step >= 0 && step < steps) area = boosters->ftues[step].area.Get();
    }
    auto* rect = area && area->activeInHierarchy() ? dynamic_cast<engine::RectTransform*>(area->transform()) : nullptr;
    if (!rect) return false;
    const std::string key = std::string(name) + " " + std::to_string(step);
    guideTaps_ = key == guideStep_ ? guideTaps_ + 1 : 1;
    guideStep_ = key;
    if (guideTaps_ > kGuideTapsPerStep) return false;  // the step does not move on: played past
    if (pressed_) {
        input_.Release();
        pressed_ = false;
    }
    const engine::Rect r = rect->worldRect();
    input_.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
    out_ << "autopilot: " << name << " walkthrough step " << step + 1 << " of " << steps << " tapped\n";
    waitFrames_ = 10;
    return true;
}

void Autopilot::WriteRoundLine() {
    std::string bought = claimed_.empty() ? bought_ : bought_ == "nothing" ? claimed_ : claimed_ + " and " + bought_;
    if (!wheelPrize_.empty()) bought = bought == "nothing" ? wheelPrize_ : bought + " and " + wheelPrize_;
    // The full-screen ads shown since the last round's line, by where they came from.
    const Vandrel::Lumbra::AdOriginTally interstitials = Vandrel::Lumbra::LBSDK::InterstitialOrigins();
    const Vandrel::Lumbra::AdOriginTally rewarded = Vandrel::Lumbra::LBSDK::RewardedOrigins();
    char ads[160];
    std::snprintf(ads, sizeof ads, "interstitials %d mediated/%d cross-promotion, rewarded %d mediated/%d cross-promotion",
                  interstitials.mediated - interstitialsSeen_.mediated,
                  interstitials.crossPromotion - interstitialsSeen_.crossPromotion,
                  rewarded.mediated - rewardedSeen_.mediated, rewarded.crossPromotion - rewardedSeen_.crossPromotion);
    interstitialsSeen_ = interstitials;
    rewardedSeen_ = rewarded;
    const std::string unlocked = unlocked_.empty() ? std::string() : ", unlocked skin " + unlocked_;
    out_ << line_ << ", reward " << reward_ << unlocked << ", bought " << bought << ", ads: " << ads << ", hash " << hash_ << '\n'
         << std::flush;
    claimed_.clear();
    ++roundsFinished_;
    if (roundWon_) ++roundsWon_;  // counted with its line, so a run stopped between them agrees
    errandsPending_ = false;
    errandFrames_ = 0;
    shopTried_ = false;
    selectTapped_ = false;
    tabsTapped_.clear();
    wheelDone_ = wheelTapped_ = wheelSawSpin_ = wheelByVideo_ = false;
    wheelWaitFrames_ = wheelFrames_ = 0;
    wheelPrize_.clear();
}

}  // namespace hole
