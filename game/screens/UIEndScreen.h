#pragma once
// The end scene's interface: the stack screen (UIEndScreen) with one item per object kind
// (EndScreenItem), the tally bar (LevelCompleteTallly) and the new-stall screen
// (UIScreenNewStall).
//
// Sections:
//   1. EndScreenItem (one stack: tap to send its objects to the stall)
//   2. UIEndScreen (the rows of stacks, the tally, the outro)
//   3. LevelCompleteTallly (the share of the level collected so far)
//   4. UIScreenNewStall (the stall and vehicle of the next themed block)
//
// The tally counts each object once, when it lands: after every kind has landed it shows the
// share of the level that was swallowed, never more than "100%".
//
// Main thread only.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "framework/ui/UIBaseScreen.h"
#include "game/content/Curves.h"
#include "game/core/GameEvents.h"

namespace engine {
class SceneObject;
class Sprite;
class Transform;
class UIButton;
class UIImage;
class UISlider;
class UIText;
}  // namespace engine

// ---- 1. EndScreenItem ---------------------------------------------------------------------

class EndScreenItem : public engine::Component {
public:
    static constexpr float kFlightTime = 0.5f;
    static constexpr float kDelayBetweenObjects = 0.05f;
    static constexpr float kArcHeight = 2.5f;

    std::string typeName;
    int quantity = 0;
    engine::Event<> onStackEmpty;
    engine::Ref<engine::UIImage> icon;
    engine::Ref<engine::UIText> quantityTXT;
    engine::Ref<engine::UIButton> button;
    engine::Ref<engine::SceneObject> unavailableOverlay;
    engine::Ref<engine::Transform> TAPMarker;
    bool finished = false;

    void SetUpEndScreenItem(const std::string& type, std::shared_ptr<engine::Sprite> sprite, int count);
    void SetQuantity(int count);
    void OnClick();
    // Object i starts i x delayBetweenObjects seconds after the call and flies along an arc to
    // `target`; `progressCallback` gets landed / (n - 1) (1 for a single object), `callback`
    // comes once the last object has landed.
    void AnimateObjectsToLocation(std::vector<engine::Ref<engine::SceneObject>> objs, engine::Vector3 target, float time,
                                  float delayBetweenObjects, float height, std::function<void(float)> progressCallback,
                                  std::function<void()> callback);
    void OnFinished();

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 2. UIEndScreen -----------------------------------------------------------------------

class UIEndScreen : public UIBaseScreen {
public:
    static inline engine::Ref<UIEndScreen> instance;

    engine::Ref<EndScreenItem> endScreenItemTemplate;
    engine::Ref<engine::SceneObject> emptyListTemplate;
    engine::Ref<engine::Transform> horizontalListParent;
    std::vector<engine::Ref<engine::Transform>> activeRows;
    // Object kind -> the swallowed copies of that kind; keys in the level's object order.
    std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>> objectsByKind;
    std::vector<std::string> kindOrder;
    std::vector<engine::Ref<EndScreenItem>> activeListItems;
    std::vector<bool> clearMap;
    GameEvents::FinishState state = GameEvents::FinishState::WIN;
    engine::Ref<engine::Transform> fingerObjectT;
    std::vector<engine::Ref<engine::SceneObject>> FTUEPrompts;
    float YOffset = 200.0f;
    int maxItemsPerList = 5;
    engine::Vector3 startingLocalPos;
    float totalRoundPercent = 0.0f;
    float totalAmountCollect = 0.0f;
    float totalObjAmount = 0.0f;
    float deltaPercentage = 0.0f;
    engine::Ref<engine::SceneObject> blueAndRedFlashingLight;
    engine::Ref<engine::SceneObject> PoliceCar;
    engine::Ref<engine::SceneObject> progressBar;

    void OnCreate() override;
    void Show() override;
    void CheckForEmptyItems();
    void UpdateQuantity(GameEvents::FinishState finishState);
    void OnIndividualFoodItemSent();
    void OnStackEmpty();
    void CheckMealReady();
    void AnimateOut();
    void DisableFTUE();
    void RecalculateListPositions();
    void ResetFoodLayoutGroups();

    EndScreenItem* ItemFor(const std::string& kind) const;
    void Fields(engine::FieldVisitor& v) override;

private:
    void ShowFinger(bool on);
};

// ---- 3. LevelCompleteTallly ---------------------------------------------------------------

class LevelCompleteTallly : public engine::Component {
public:
    static inline engine::Ref<LevelCompleteTallly> instance;

    engine::Ref<engine::UISlider> progressSlider;
    engine::Ref<engine::UIImage> fill;
    ColorGradient gradient;
    engine::Ref<engine::UIText> percentTXT;

    void OnCreate() override;
    // `t` in percent.
    void SetProgressBarValue(float t);
    void OnReset();
    void SetSlider(float value);

    void Fields(engine::FieldVisitor& v) override;
};

// ---- 4. UIScreenNewStall ------------------------------------------------------------------

class UIScreenNewStall : public UIBaseScreen {
public:
    static inline engine::Ref<UIScreenNewStall> instance;

    engine::Ref<engine::UIImage> vaultImage;
    engine::Ref<engine::UIText> vaultUnlockedText;
    engine::Ref<engine::UIImage> vehicleImage;
    engine::Ref<engine::UIText> vehicleUnlockedText;
    engine::Ref<engine::SceneObject> panel2;

    void OnCreate() override;
    void Show() override;
    void OnClickClaim();
    void OnClickHidePanel();
    void OnHideAnimationFinished() override;

    void Fields(engine::FieldVisitor& v) override;
};
