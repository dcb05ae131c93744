/*
 * Rebuilds the level map from the level database on each showing and plays the step from one level
 * to the next. Show locks or opens the stalls, removes old nodes and calls Refresh, which lays out
 * the chain at the current level. PlayLevelUnlockedAnimation starts with that finished picture,
 * sets position and bar back by one level, and hands over to the FillBar routine. FillBar animates
 * forward, then offers a queued skin, asks for an ad and enters the reset. The two share
 * currentLVLNode, nodeBackdrop and the bar's fill, so Refresh must have run before the animation
 * touches them.
 */
#include "game/screens/ScreenMapGraph.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIScrollView.h"
#include "engine/ui/UIText.h"
#include "game/core/GameEvents.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/core/SoundManager.h"
#include "game/screens/UILevelCompleteScreen.h"
#include "game/screens/UISkinUnlockScreen.h"
#include "services/AdManager.h"

ENGINE_REGISTER(MapLevelNode, engine::Component);
ENGINE_REGISTER(InfinityMapNode, engine::Component);
ENGINE_REGISTER(ScreenMapGraph, UIBaseScreen);
ENGINE_METHOD_NAMED(ScreenMapGraph, "Show", static_cast<void (ScreenMapGraph::*)()>(&ScreenMapGraph::Show));

namespace {

void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

// Gives 0 when there is no current level, so the map then draws as if the first level were the
// current one.
int CurrentLevelIndex() {
    Level* level = LevelDatabase::currentLevel();
    return level ? level->levelIndex() : 0;
}

}  // namespace

// ---- 1. Nodes -----------------------------------------------------------------------------

void MapLevelNode::NodeSetup(std::shared_ptr<engine::Sprite> nodeImageSPR, std::shared_ptr<engine::Sprite> foodImageSPR,
                             int levelIndex) {
    // The label takes the 1-based number as it is, while the comparison further down needs it as a
    // 0-based index.
    if (levelNumber) levelNumber->text = std::to_string(levelIndex);
    if (nodeImage) nodeImage->sprite = std::move(nodeImageSPR);
    if (foodImage) foodImage->sprite = foodImageSPR;
    // The hidden picture is the same food sprite tinted almost black, so the player sees the shape
    // of a coming food but not its colours.
    if (hiddenFoodImage)
        if (engine::UIImage* silhouette = hiddenFoodImage->GetComponent<engine::UIImage>()) {
            silhouette->sprite = foodImageSPR;
            silhouette->color = engine::Color(0.0f, 0.0f, 0.0f, 0.95f);
        }
    // The current level counts as ahead, since it is not won yet. With a current index of 3,
    // number 4 gives 3 >= 3 and shows the silhouette, while number 3 gives 2 >= 3 and shows the
    // completed tab.
    const bool ahead = levelIndex - 1 >= CurrentLevelIndex();
    SetActive(completedFoodTab, !ahead);
    SetActive(hiddenFoodImage, ahead);
}

void MapLevelNode::Fields(engine::FieldVisitor& v) {
    v("nodeImage", nodeImage);
    v("foodImage", foodImage);
    v("hiddenFoodImage", hiddenFoodImage);
    v("levelNumber", levelNumber);
    v("completedFoodTab", completedFoodTab);
}

void InfinityMapNode::SetConneceted(bool enabled) {
    // Both pictures are needed, as they swap with each other; if one is missing the node keeps its
    // look. The spinner is optional and follows the connected state.
    if (!connected || !notConnected) return;
    connected->SetActive(enabled);
    SetActive(activeSpinner, enabled);
    notConnected->SetActive(!enabled);
}

void InfinityMapNode::Fields(engine::FieldVisitor& v) {
    v("connected", connected);
    v("notConnected", notConnected);
    v("activeSpinner", activeSpinner);
}

// ---- 2. ScreenMapGraph --------------------------------------------------------------------

void ScreenMapGraph::UnlockableAnimation::Fields(engine::FieldVisitor& v) {
    v("animator", animator);
    v("startIndex", startIndex);
    v("levelScrollIcon", levelScrollIcon);
}

void ScreenMapGraph::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    engine::Ref<ScreenMapGraph> self(this);
    // The hook lets other code ask whether the map is up without knowing this class. It is a
    // single slot that OnDestroyed empties again.
    GameEvents::hooks.isMapGraphPanelActive = [self] { return self && self->ProgressionScreenActive(); };
    GameEvents::onReset.Add(this, [this] { OnGameReset(); });
}

void ScreenMapGraph::OnDestroyed() { GameEvents::hooks.isMapGraphPanelActive = nullptr; }

LevelDatabase* ScreenMapGraph::database() const {
    // A database assigned to this screen wins over the global one; Refresh copes with neither
    // being there.
    return levelDatabase ? levelDatabase.Get() : LevelDatabase::instance();
}

bool ScreenMapGraph::ProgressionScreenActive() const { return panel && panel->activeSelf(); }

void ScreenMapGraph::OnGameReset() {
    // Gives scrolling back after FillBar has switched it off for the animation.
    if (scroll) scroll->SetEnabled(true);
}

// Old nodes must go before Refresh, which only adds nodes and would otherwise put a second chain
// under the same parent.
void ScreenMapGraph::Show() {
    UIBaseScreen::Show();
    SetActive(newNotification, false);
    SetStallsLocked();
    ClearExisitingNodes();
    Refresh();
}

void ScreenMapGraph::SetStallsLocked() {
    const int c = CurrentLevelIndex();
    for (UnlockableAnimation& lock : lockAnimators) {
        // A stall opens at its start index itself. With startIndex 5, level index 4 gives the
        // locked colour; index 5 gives the unlocked colour and hides the lock object, which
        // PlayLevelUnlockedAnimation shows again for that one level.
        if (lock.levelScrollIcon) lock.levelScrollIcon->color = c < lock.startIndex ? cLocked : cUnlocked;
        if (lock.startIndex <= c && lock.animator) lock.animator->sceneObject()->SetActive(false);
    }
}

void ScreenMapGraph::ClearExisitingNodes() {
    if (!spawnParent) return;
    // Children are collected first and destroyed afterwards, so the walk over the parent's child
    // list is not disturbed. A child without "Clone" in its name stays, which spares fixed objects
    // placed under the same parent.
    std::vector<engine::SceneObject*> old;
    for (std::size_t i = 0; i < spawnParent->childCount(); ++i) {
        engine::SceneObject* child = spawnParent->GetChild(i)->sceneObject();
        if (child->name.find("Clone") != std::string::npos) old.push_back(child);
    }
    for (engine::SceneObject* child : old) engine::Destroy(child);
}

// The first index is the current level and the second the node's; swapping them would exchange the
// previous and future sprites.
std::shared_ptr<engine::Sprite> ScreenMapGraph::GetLevelSprite(int index1, int index2) const {
    if (index1 == index2) return currNodeSpr;
    return index2 < index1 ? previousNodeSpr : futureNodeSpr;
}

float ScreenMapGraph::barFill() const { return progressFG ? progressFG->fillAmount() : 0.0f; }

void ScreenMapGraph::SetBarFill(float fill) {
    if (progressBG) progressBG->SetFillAmount(fill);
    if (progressFG) progressFG->SetFillAmount(fill);
}

void ScreenMapGraph::Refresh() {
    LevelDatabase* db = database();
    if (!db || !spawnParent) return;
    const int c = CurrentLevelIndex();
    const int k = LevelDatabase::currentLevelIndex();
    const int n = static_cast<int>(db->list.size());
    // Reaching the last entry already counts as all done: with 20 levels, index 19 is enough. The
    // bar is then full and the infinity node connected.
    const bool allDone = k >= n - 1;
    if (backBTN) backBTN->sceneObject()->SetActive(true);
    // Cleared because the nodes of the last showing are gone. When all levels are done no node
    // takes the current-level branch, so both stay null and the animation skips its overlay and
    // particles.
    currentLVLNode = nullptr;
    nodeBackdrop = nullptr;

    for (int i = 0; i < n; ++i) {
        Level* level = db->list[static_cast<std::size_t>(i)].Get();
        // A skipped entry still uses up its index, so the numbers of the later nodes do not shift.
        if (!level || !levelNodeTemplate) continue;
        engine::SceneObject* node = engine::Instantiate(levelNodeTemplate.Get(), spawnParent.Get());
        node->SetActive(true);
        // Tags the node just before the current one, the level won last, so that
        // PlayLevelUnlockedAnimation can find it. At index 0 no node gets the tag.
        node->tag = i == c - 1 ? "LevelNode" : "Untagged";
        std::shared_ptr<engine::Sprite> sprite = GetLevelSprite(c, i);
        MapLevelNode* mapNode = node->GetComponent<MapLevelNode>();
        if (i < c || allDone) {
            if (node->transform()->childCount() > 1)
                if (engine::UIImage* image = node->transform()->GetChild(1)->sceneObject()->GetComponent<engine::UIImage>())
                    image->color = completeLevelColor;
        } else if (i == c) {
            if (currLevelBGObj) {
                engine::SceneObject* backdrop = engine::Instantiate(currLevelBGObj.Get(), node->transform());
                backdrop->SetActive(true);
                nodeBackdrop = backdrop;
            }
            currentLVLNode = mapNode;
        }
        if (mapNode) mapNode->NodeSetup(sprite, level->foodItemIcon, i + 1);
    }

    if (infinityNodeTemplate) {
        engine::SceneObject* end = engine::Instantiate(infinityNodeTemplate.Get(), spawnParent.Get());
        end->SetActive(true);
        InfinityMapNode* infinity = end->GetComponent<InfinityMapNode>();
        // A component added here has no pictures assigned, so SetConneceted leaves such a node as
        // it is.
        if (!infinity) infinity = end->AddComponent<InfinityMapNode>();
        infinity->SetConneceted(allDone);
    }

    engine::Vector3 position = spawnParent->localPosition();
    // Moves the chain down by one step per level, counted from level index 1. Index 1 gives
    // absoStartPosY, index 3 gives absoStartPosY - 900, and index 0 lies 450 above the start.
    position.y = absoStartPosY - kNodeStep * static_cast<float>(c) + kNodeStep;
    spawnParent->SetLocalPosition(position);
    SetBarFill(allDone ? 1.0f : barOffset * static_cast<float>(c));
}

// Expects the level index to have advanced already: the current level is the one being unlocked.
void ScreenMapGraph::PlayLevelUnlockedAnimation() {
    unlockFinished = false;
    Show();
    const int c = CurrentLevelIndex();
    for (UnlockableAnimation& lock : lockAnimators) {
        if (lock.startIndex != c || !lock.animator) continue;
        engine::Debug::Log("true");
        // Show has just hidden this object because its start index is reached, so it has to come
        // back on before its animation can be seen.
        lock.animator->sceneObject()->SetActive(true);
        if (lock.animator->HasState("UnlockAnim")) lock.animator->Play("UnlockAnim");
    }
    maplevelnodeobjs.clear();
    for (engine::SceneObject* node : engine::FindObjectsWithTag("LevelNode")) {
        maplevelnodeobjs.emplace_back(node);
        if (node->transform()->childCount() == 0) continue;
        if (engine::Animator* a = node->transform()->GetChild(0)->sceneObject()->GetComponent<engine::Animator>())
            if (a->HasState("TabUnlockedAnim")) a->Play("TabUnlockedAnim");
    }
    if (spawnParent) {
        engine::Vector3 position = spawnParent->localPosition();
        // Undoes one level of the placement made by Refresh. At index 3 the chain goes from
        // absoStartPosY - 900 to absoStartPosY - 450, where it stood for index 2.
        position.y += kNodeStep;
        spawnParent->SetLocalPosition(position);
    }
    if (backBTN) backBTN->sceneObject()->SetActive(false);
    SetActive(nodeBackdrop, false);
    // Takes the bar back by one level too, so FillBar can fill it up again: at index 3 with the
    // default offset, from 0.165 to 0.11.
    SetBarFill(barFill() - barOffset);

    engine::Ref<engine::SceneObject> overlay;
    if (MapLevelNode* node = currentLVLNode.Get()) {
        // The node starts out looking like a future one, and the overlay starts at zero scale for
        // FillBar to grow.
        if (node->nodeImage) node->nodeImage->sprite = futureNodeSpr;
        if (innerNodeTemplate) {
            engine::SceneObject* copy = engine::Instantiate(innerNodeTemplate.Get(), node->transform());
            copy->SetActive(true);
            copy->transform()->SetAsFirstSibling();
            copy->transform()->SetLocalScale(engine::Vector3{});
            overlay = copy;
        }
    }
    StartRoutine(FillBar(overlay));
}

// The overlay reference is taken by value because the routine lives on after its caller has
// returned. It may be empty, in which case only the growing is left out.
engine::Routine ScreenMapGraph::FillBar(engine::Ref<engine::SceneObject> newOverlayIMG) {
    co_await engine::Seconds{0.25f};
    if (scroll) scroll->SetEnabled(false);
    float start = engine::Time::time();
    const float scaleEnd = start + scaleAnimationTIme;
    // Both ends count from the same start, so the bar gets only what is left after the scaling:
    // with the defaults 1.0 and 0.5 it fills for half a second. If the slider time is not the
    // longer one, the fill loop is skipped and the bar jumps to its end value.
    const float fillEnd = start + sliderAnimationTime;
    const float from = barFill();
    const float to = from + barOffset;
    if (newOverlayIMG) newOverlayIMG->transform()->SetLocalScale(engine::Vector3{});
    while (engine::Time::time() < scaleEnd) {
        const float t = engine::Mathf::Clamp01((engine::Time::time() - start) / std::max(scaleAnimationTIme, 1e-6f));
        if (newOverlayIMG) newOverlayIMG->transform()->SetLocalScale(engine::Vector3{t, t, t});
        co_await engine::NextFrame{};
    }
    // The last frame of the loop rarely lands on exactly 1, so the end scale is set outright; the
    // bar gets the same treatment below.
    if (newOverlayIMG) newOverlayIMG->transform()->SetLocalScale(engine::Vector3::one());
    if (endParticles && currentLVLNode) {
        engine::SceneObject* particles = engine::Instantiate(endParticles.Get(), currentLVLNode->transform()->position(),
                                                             engine::Quaternion::identity());
        particles->SetActive(true);
        engine::Destroy(particles, 2.0f);
    }
    SoundManager::PlaySound("youWin3");
    start = engine::Time::time();
    while (engine::Time::time() < fillEnd) {
        const float t = engine::Mathf::Clamp01((engine::Time::time() - start) / std::max(fillEnd - start, 1e-6f));
        SetBarFill(from + (to - from) * t);
        co_await engine::NextFrame{};
    }
    SetBarFill(to);
    co_await engine::Seconds{2.0f};

    if (HoleSkin* queued = UILevelCompleteScreen::skinQueued.Get()) {
        if (UISkinUnlockScreen* offer = UISkinUnlockScreen::instance.Get()) offer->Show(queued);
        // Emptied even when there is no unlock screen to show it, so the same skin is not offered
        // again after the next win.
        UILevelCompleteScreen::skinQueued = nullptr;
    }
    // Level indices 0 and 1 bring no interstitial; the first one can come at index 2.
    if (LevelDatabase::currentLevelIndex() > 1) Tavik::Ads::AdManager::ShowInterstitial(i_Complete);
    HideInstant();
    // Set before the reset is entered, so whatever the reset runs already sees the animation as
    // finished.
    unlockFinished = true;
    GameEvents::EnterReset(true);
}

// The nodes, the backdrop and unlockFinished are not listed, since they are working state that
// Refresh and the animation set anew.
void ScreenMapGraph::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("levelDatabase", levelDatabase);
    v("newNotification", newNotification);
    v("spawnParent", spawnParent);
    v("levelNodeTemplate", levelNodeTemplate);
    v("infinityNodeTemplate", infinityNodeTemplate);
    v("innerNodeTemplate", innerNodeTemplate);
    v("currLevelBGObj", currLevelBGObj);
    v("endParticles", endParticles);
    v("currNodeSpr", currNodeSpr);
    v("previousNodeSpr", previousNodeSpr);
    v("futureNodeSpr", futureNodeSpr);
    v("completeLevelColor", completeLevelColor);
    v("progressBG", progressBG);
    v("progressFG", progressFG);
    v("barOffset", barOffset);
    v("absoStartPosY", absoStartPosY);
    v("backBTN", backBTN);
    v("scroll", scroll);
    v("sliderAnimationTime", sliderAnimationTime);
    v("scaleAnimationTIme", scaleAnimationTIme);
    v("lockAnimators", lockAnimators);
    v("cUnlocked", cUnlocked);
    v("cLocked", cLocked);
    v("i_Complete", i_Complete);
}
