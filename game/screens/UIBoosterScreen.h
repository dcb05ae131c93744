#pragma once
// The pre-round boosters: the booster row on the menu (UIBoosterScreen), the single-booster
// offer screen (UIBoostOfferScreen) and the walkthrough of the three free boosters
// (UIBoosterFTUE).
//
// Sections:
//   1. Saved free uses (shared by both screens)
//   2. UIBoosterScreen
//   3. UIBoostOfferScreen
//   4. UIBoosterFTUE
//
// Booster ids: "magnet", "income", "timer", "hole". The first use of each is free (saved in
// "free.boost"/<id>); every later use costs a rewarded video, and a video that is declined,
// fails or is unavailable grants nothing. The round timer skips its per-frame update while a
// booster video is showing.
//
// Main thread only.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class SceneObject;
class Sprite;
class TouchFilter;
class UIImage;
class UIText;
}  // namespace engine

// ---- 1. Saved free uses -------------------------------------------------------------------

struct BoosterFreeUse {
    static constexpr const char* kStore = "free.boost";
    static bool Taken(std::string_view id);
    static void SetTaken(std::string_view id, bool value);
};

// The effect of a booster on the round, shared by both screens: "magnet" and "income" set
// their flag and show the hole's effect object, "hole" sets its flag and replays the level-up.
void ApplyBoosterEffect(std::string_view id);

// ---- 2. UIBoosterScreen -------------------------------------------------------------------

class UIBoosterScreen : public UIBaseScreen {
public:
    struct Boost {
        std::string name;
        engine::Ref<engine::SceneObject> rvIcon;
        Tavik::Ads::AdVariantReference adType;
        // A booster that also lasts: applying it starts (or extends) this timed booster of the
        // boosters manager for timedSeconds of wall-clock time, and every round that starts
        // while it runs gets the booster again. Empty: a booster for one round.
        std::string timedUpgrade;
        float timedSeconds = 0.0f;
        void Fields(engine::FieldVisitor& v);
    };

    static inline engine::Ref<UIBoosterScreen> instance;
    static inline bool watchingRVforBoosters = false;
    static inline engine::Event<const Boost&> onBoostActivated;

    std::vector<Boost> boosts;
    // The entry last clicked; -1 before any.
    int boost = -1;

    void OnCreate() override;
    void Show() override;
    void OnClickGet(const std::string& boostId);
    void ApplyBoost(const std::string& boostId);
    void ShowOffers();
    void HideOffers();
    void SetAnimLayer(std::string_view name, bool on);
    // A round starts: the boosters whose timed booster still runs take effect again.
    void ApplyRunningTimedBoosts();

    static bool hasReceivedFreeBoost(std::string_view id) { return BoosterFreeUse::Taken(id); }
    static void setHasReceivedFreeBoost(std::string_view id, bool value) { BoosterFreeUse::SetTaken(id, value); }

    Boost* Find(std::string_view id);
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 3. UIBoostOfferScreen ----------------------------------------------------------------

class UIBoostOfferScreen : public UIBaseScreen {
public:
    struct Boost {
        std::string name;
        std::string description;
        std::shared_ptr<engine::Sprite> icon;
        Tavik::Ads::AdVariantReference adType;
        void Fields(engine::FieldVisitor& v);
    };

    static constexpr const char* kVideoPrefix = "Watch a short video to ";

    static inline engine::Ref<UIBoostOfferScreen> instance;
    static inline engine::Event<const Boost&> onBoostViewed;
    static inline engine::Event<const Boost&> onBoostActivated;

    engine::Ref<engine::UIText> boostDescription;
    engine::Ref<engine::UIImage> boostIcon;
    engine::Ref<engine::SceneObject> rvIcon;
    std::vector<Boost> boosts;
    int boost = -1;

    void OnCreate() override;
    // False (and nothing shown) for an id with no entry.
    using UIBaseScreen::Show;  // keeps the base overloads visible beside this one
    bool Show(const std::string& boostId);
    void OnClickGet();
    void OnClickNoThanks();
    void ApplyBoost();
    bool hasReceivedFreeBoost() const;
    void setHasReceivedFreeBoost(bool value);

    Boost* current();
    void Fields(engine::FieldVisitor& v) override;

private:
    // Hides with the animation when there is one, else at once.
    void Close();
};

// ---- 4. UIBoosterFTUE ---------------------------------------------------------------------

class UIBoosterFTUE : public engine::Component {
public:
    struct FTUE {
        engine::Ref<engine::SceneObject> area;
        engine::Ref<engine::SceneObject> hand;
        engine::Ref<engine::SceneObject> revealElement;
        void Fields(engine::FieldVisitor& v);
    };

    engine::Ref<engine::SceneObject> panel;
    std::vector<FTUE> ftues;
    // The overlay's touch filter, found among the children at creation: touches pass only
    // inside the current step's area.
    engine::Ref<engine::TouchFilter> unmaskRaycast;
    bool showingFTUE = false;
    int currentStep = -1;

    static bool hasBeenShown();
    static void SetHasBeenShown(bool value);

    void OnCreate() override;
    void OnStart() override;
    void CheckFirstTimeInMenu();
    void ShowFTUE(int index);
    void HideFTUE();

    void Fields(engine::FieldVisitor& v) override;

private:
    void HideStep(FTUE& step);
};
