#pragma once
// The level map: a vertical chain of level nodes (one per level of the level database, then
// the "infinity" node) with a progress bar along it (ScreenMapGraph, MapLevelNode,
// InfinityMapNode). After a won round it plays the unlock of the next node and, when that
// ends, offers a queued skin, may show an interstitial and returns the game to the menu.
//
// Sections:
//   1. MapLevelNode, InfinityMapNode
//   2. ScreenMapGraph
//
// The chain is rebuilt from scratch on every showing; the nodes of earlier showings are
// destroyed. While the map's panel is up a round cannot start.
//
// Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/routines/Routine.h"
#include "framework/data/AdVariant.h"
#include "framework/ui/UIBaseScreen.h"

namespace engine {
class Animator;
class SceneObject;
class Sprite;
class Transform;
class UIImage;
class UIScrollView;
class UIText;
}  // namespace engine

class HoleSkin;
class LevelDatabase;

// ---- 1. Nodes -----------------------------------------------------------------------------

class MapLevelNode : public engine::Component {
public:
    engine::Ref<engine::UIImage> nodeImage;
    engine::Ref<engine::UIImage> foodImage;
    engine::Ref<engine::SceneObject> hiddenFoodImage;
    engine::Ref<engine::UIText> levelNumber;
    engine::Ref<engine::SceneObject> completedFoodTab;

    // `levelIndex` is the 1-based level number.
    void NodeSetup(std::shared_ptr<engine::Sprite> nodeImageSPR, std::shared_ptr<engine::Sprite> foodImageSPR, int levelIndex);
    void Fields(engine::FieldVisitor& v) override;
};

class InfinityMapNode : public engine::Component {
public:
    engine::Ref<engine::SceneObject> connected;
    engine::Ref<engine::SceneObject> notConnected;
    engine::Ref<engine::SceneObject> activeSpinner;

    void SetConneceted(bool enabled);
    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. ScreenMapGraph --------------------------------------------------------------------

class ScreenMapGraph : public UIBaseScreen {
public:
    struct UnlockableAnimation {
        engine::Ref<engine::Animator> animator;
        int startIndex = 0;
        engine::Ref<engine::UIImage> levelScrollIcon;
        void Fields(engine::FieldVisitor& v);
    };

    static constexpr float kNodeStep = 450.0f;

    static inline engine::Ref<ScreenMapGraph> instance;

    engine::Ref<LevelDatabase> levelDatabase;
    engine::Ref<engine::SceneObject> newNotification;
    engine::Ref<engine::Transform> spawnParent;
    engine::Ref<engine::SceneObject> levelNodeTemplate;
    engine::Ref<engine::SceneObject> infinityNodeTemplate;
    engine::Ref<engine::SceneObject> innerNodeTemplate;
    engine::Ref<engine::SceneObject> currLevelBGObj;
    engine::Ref<engine::SceneObject> endParticles;
    std::shared_ptr<engine::Sprite> currNodeSpr;
    std::shared_ptr<engine::Sprite> previousNodeSpr;
    std::shared_ptr<engine::Sprite> futureNodeSpr;
    engine::Color completeLevelColor = engine::Color(0.3f, 0.85f, 0.35f, 1.0f);
    engine::Ref<engine::UIImage> progressBG;
    engine::Ref<engine::UIImage> progressFG;
    float barOffset = 0.055f;
    float absoStartPosY = 0.0f;
    engine::Ref<engine::Transform> backBTN;
    engine::Ref<engine::UIScrollView> scroll;
    float sliderAnimationTime = 1.0f;
    float scaleAnimationTIme = 0.5f;
    std::vector<UnlockableAnimation> lockAnimators;
    engine::Color cUnlocked = engine::Color::white();
    engine::Color cLocked = engine::Color(0.4f, 0.4f, 0.4f, 1.0f);
    engine::Ref<MapLevelNode> currentLVLNode;
    engine::Ref<engine::SceneObject> nodeBackdrop;
    std::vector<engine::Ref<engine::SceneObject>> maplevelnodeobjs;
    Tavik::Ads::AdVariantReference i_Complete;

    // The unlock animation ran to its end (skin offer, interstitial request, reset).
    bool unlockFinished = false;

    void OnCreate() override;
    void OnDestroyed() override;
    void Show() override;
    void PlayLevelUnlockedAnimation();
    bool ProgressionScreenActive() const;
    void OnGameReset();
    void Refresh();
    void SetStallsLocked();
    void ClearExisitingNodes();
    std::shared_ptr<engine::Sprite> GetLevelSprite(int index1, int index2) const;
    engine::Routine FillBar(engine::Ref<engine::SceneObject> newOverlayIMG);

    void Fields(engine::FieldVisitor& v) override;

private:
    LevelDatabase* database() const;
    void SetBarFill(float fill);
    float barFill() const;
};
