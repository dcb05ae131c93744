/*
 * Runs the end-of-round stacks and the screens around them. UIEndScreen::Show builds one item per
 * object kind with an empty list in objectsByKind; the collected copies must be in those lists
 * before CheckForEmptyItems and UpdateQuantity read them. A tap flies a stack's objects to the
 * scene's target, and each landing raises the tally by a fixed share. Each finished or empty stack
 * adds an entry to clearMap, and when a stack finishes with as many entries as kinds, the outro
 * starts. The new-stall screen leads on to the level-complete step once it is hidden.
 */
#include "game/screens/UIEndScreen.h"

#include <algorithm>
#include <cctype>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/text/Format.h"
#include "engine/text/NumberText.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UISelectable.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "framework/runtime/CInvoker.h"
#include "framework/runtime/SimpleAnimation.h"
#include "framework/runtime/SimpleTimer.h"
#include "framework/scene/GameUtil.h"
#include "framework/input/HapticUtil.h"
#include "game/meta/EndGameScene.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"

ENGINE_REGISTER(EndScreenItem, engine::Component);
ENGINE_REGISTER(UIEndScreen, UIBaseScreen);
ENGINE_REGISTER(LevelCompleteTallly, engine::Component);
ENGINE_REGISTER(UIScreenNewStall, UIBaseScreen);
ENGINE_METHOD(EndScreenItem, OnClick);
ENGINE_METHOD(UIScreenNewStall, OnClickClaim);
ENGINE_METHOD(UIScreenNewStall, OnClickHidePanel);

using Tavik::Core::CInvoker;
using Tavik::Core::SimpleAnimation;
using Tavik::Core::SimpleTimer;

namespace {

// An unset reference is skipped, so callers can pass optional scene objects without a test of
// their own.
void SetActive(const engine::Ref<engine::SceneObject>& object, bool on) {
    if (object) object->SetActive(on);
}

void PlayAnimState(engine::Animator* animator, std::string_view state, int layer, float time) {
    if (animator && animator->HasState(state, layer)) animator->Play(state, layer, time);
}

engine::Animator* AnimatorOf(const engine::Ref<engine::SceneObject>& object) {
    return object ? object->GetComponent<engine::Animator>() : nullptr;
}

void SetSmoke(const engine::Ref<engine::SceneObject>& vehicle, bool on) {
    if (!vehicle) return;
    if (VehicleSmokeFXHandler* smoke = vehicle->GetComponent<VehicleSmokeFXHandler>()) smoke->ToggleSmokeFX(on);
}

std::string Upper(std::string text) {
    // The character is taken as unsigned because toupper is undefined for negative values. The
    // text is raised byte by byte, so letters of several bytes are not converted as letters.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// ---- 1. EndScreenItem ---------------------------------------------------------------------

void EndScreenItem::SetUpEndScreenItem(const std::string& type, std::shared_ptr<engine::Sprite> sprite, int count) {
    typeName = type;
    quantity = count;
    // Makes the item tappable again. The overlay is not touched here; it follows the count only
    // from the next SetQuantity.
    finished = false;
    if (icon) icon->sprite = std::move(sprite);
    if (quantityTXT) quantityTXT->text = std::to_string(count);
}

void EndScreenItem::SetQuantity(int count) {
    quantity = count;
    if (quantityTXT) quantityTXT->text = std::to_string(count);
    SetActive(unavailableOverlay, count == 0);
}

void EndScreenItem::OnClick() {
    // The quantity falls only as objects take off, so it is still above zero just after a tap. The
    // finished flag is what stops a second tap from sending the same objects again and counting
    // them twice.
    if (quantity == 0 || finished) return;
    UIEndScreen* screen = UIEndScreen::instance.Get();
    EndGameScene* scene = EndGameScene::instance();
    if (!screen || !scene || !scene->targetPoint) return;
    auto kind = screen->objectsByKind.find(typeName);
    if (kind == screen->objectsByKind.end()) return;
    // Set only after every lookup has succeeded: a tap that cannot start a flight leaves the stack
    // tappable.
    finished = true;
    // The callbacks run after this method has returned, when the scene or the item may be gone.
    // They hold references that are tested before use, and their own copy of the kind's name.
    engine::Ref<EndGameScene> sceneRef(scene);
    const std::string type = typeName;
    engine::Ref<EndScreenItem> self(this);
    AnimateObjectsToLocation(
        kind->second, scene->targetPoint->position(), kFlightTime, kDelayBetweenObjects, kArcHeight,
        [sceneRef, type](float dt) {
            if (sceneRef) sceneRef->OnIngredientDT(dt, type);
        },
        [self] {
            if (self) self->OnFinished();
        });
}

void EndScreenItem::AnimateObjectsToLocation(std::vector<engine::Ref<engine::SceneObject>> objs, engine::Vector3 target,
                                             float time, float delayBetweenObjects, float height,
                                             std::function<void(float)> progressCallback, std::function<void()> callback) {
    engine::Debug::Log(engine::Format("Animating {0} objects", static_cast<int>(objs.size())));
    const int n = static_cast<int>(objs.size());
    // With nothing to fly no landing would ever report the end, so the end is reported at once.
    if (n == 0) {
        if (callback) callback();
        return;
    }
    // Shared by the callbacks of all n objects; a plain int captured by value would give each its
    // own count, and the total would never be reached.
    auto landed = std::make_shared<int>(0);
    engine::Ref<EndScreenItem> self(this);
    for (int i = 0; i < n; ++i) {
        engine::Ref<engine::SceneObject> object = objs[static_cast<std::size_t>(i)];
        // With the item's constants (0.05 s apart, 0.5 s of flight) object 0 starts at 0 s and
        // object 9 at 0.45 s, so a stack of ten is down after about 0.95 s.
        SimpleTimer::Create(static_cast<float>(i) * delayBetweenObjects, [=] {
            // The number falls at take-off, not at landing: it shows 0, with the overlay on, while
            // the last object is still in the air.
            if (self) self->SetQuantity(std::max(0, self->quantity - 1));
            HapticUtil::Haptic(engine::HapticKind::LightImpact);
            auto land = [=] {
                // Each object counts once on the tally, the last one included.
                if (UIEndScreen* screen = UIEndScreen::instance.Get()) screen->OnIndividualFoodItemSent();
                *landed += 1;
                // The divisor n - 1 brings the progress to 1 one landing early: five objects give
                // 0.25, 0.5, 0.75, 1 and then 5/4 clamped to 1. A single object is handled apart,
                // since its divisor would be 0.
                const float progress = n == 1 ? 1.0f : engine::Mathf::Clamp01(static_cast<float>(*landed) / static_cast<float>(n - 1));
                if (progressCallback) progressCallback(progress);
                // The landings are counted, not the index, so the order in which objects land does
                // not matter.
                if (*landed == n && callback) callback();
            };
            // An object that no longer exists counts as landed at its start time. Without this the
            // count would stay below n, the stack would never finish and the outro would never
            // start.
            if (!object) {
                land();
                return;
            }
            SimpleAnimation::AnimatePositionHeightCurve(time, object->transform(), target, height, land,
                                                        SimpleAnimation::TimeStep::SMOOTH);
        });
    }
}

void EndScreenItem::OnFinished() {
    engine::Debug::Log("on finished");
    // UIEndScreen listens to this and counts the stack as cleared.
    onStackEmpty();
}

void EndScreenItem::Fields(engine::FieldVisitor& v) {
    v("typeName", typeName);
    v("quantity", quantity);
    v("icon", icon);
    v("quantityTXT", quantityTXT);
    v("button", button);
    v("unavailableOverlay", unavailableOverlay);
    v("TAPMarker", TAPMarker);
}

// ---- 2. UIEndScreen -----------------------------------------------------------------------

void UIEndScreen::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    SetActive(blueAndRedFlashingLight, false);
    GameEvents::onEnterGameplay.Add(this, [this] { ResetFoodLayoutGroups(); });
    // Taken before any row is moved: every row position is later worked out from this one.
    if (horizontalListParent) startingLocalPos = horizontalListParent->localPosition();
    // The templates stay hidden and serve only to be copied, so Show has to activate each copy.
    if (endScreenItemTemplate) endScreenItemTemplate->sceneObject()->SetActive(false);
    if (emptyListTemplate) emptyListTemplate->SetActive(false);
}

EndScreenItem* UIEndScreen::ItemFor(const std::string& kind) const {
    for (const auto& item : activeListItems)
        if (item && item->typeName == kind) return item.Get();
    return nullptr;
}

void UIEndScreen::Show() {
    UIBaseScreen::Show();
    SetActive(progressBar, true);
    // Cleared before the list is rebuilt: entries left in clearMap from the round before would
    // start the outro too early.
    clearMap.clear();
    objectsByKind.clear();
    kindOrder.clear();
    activeListItems.clear();
    SetActive(blueAndRedFlashingLight, false);
    if (engine::Animator* police = AnimatorOf(PoliceCar)) police->SetBool("PoliceDriveIn", false);
    totalRoundPercent = 0.0f;

    if (EndGameScene* scene = EndGameScene::instance()) {
        for (const auto& vehicle : scene->getawayVehicles) {
            SetSmoke(vehicle, false);
            engine::Ref<engine::SceneObject> car = vehicle;
            // The animator is looked up when the callback runs, through a reference, so a vehicle
            // that is gone by then is skipped.
            CInvoker::InvokeDelayed(
                [car] {
                    engine::Animator* animator = AnimatorOf(car);
                    if (!animator) return;
                    animator->SetBool("DriveIn", true);
                    PlayAnimState(animator, "CarAnim_In", 0, -1.0f);
                },
                0.0f);
        }
    }

    activeRows.clear();
    // The marker belongs to an item of the previous list, which is destroyed below; the first new
    // item supplies the next one.
    fingerObjectT = nullptr;
    engine::Transform* firstRow = horizontalListParent.Get();
    if (!firstRow || !endScreenItemTemplate) return;
    // Collected first: outside a frame a destroy takes effect at once and reshapes the list.
    std::vector<engine::SceneObject*> previousItems;
    for (std::size_t i = 0; i < firstRow->childCount(); ++i) {
        engine::SceneObject* child = firstRow->GetChild(i)->sceneObject();
        // Children with a LayoutElement and the template itself are kept. Destroying the template
        // would leave nothing to copy items from.
        if (!child->GetComponent<engine::LayoutElement>() && child != endScreenItemTemplate->sceneObject())
            previousItems.push_back(child);
    }
    for (engine::SceneObject* child : previousItems) engine::Destroy(child);
    activeRows.emplace_back(firstRow);

    // The level of the group that was played comes first; the database's current level is used
    // only when the group has none.
    Level* level = GameManager::currentObjectGroupLevel.Get();
    if (!level) level = LevelDatabase::currentLevel();
    engine::Transform* row = firstRow;
    int counter = 0;
    if (level) {
        for (Level::ObjectSpawn& entry : level->objects) {
            const std::string kind = entry.obj.type;
            // The kind is the key for its copies and its item. A second item for it would send the
            // same objects again, so only the first entry counts.
            if (objectsByKind.count(kind)) {
                engine::Debug::LogError("the level " + level->type + " lists the object kind " + kind + " twice");
                continue;
            }
            // A row is added only when a further item needs it: with 5 per row, 7 kinds give rows
            // of 5 and 2, and exactly 5 kinds give no empty second row. Without the row template
            // or the panel, all items stay in the first row.
            if (counter == maxItemsPerList && emptyListTemplate && panel) {
                engine::SceneObject* extra = engine::Instantiate(emptyListTemplate.Get(), panel->transform());
                extra->SetActive(true);
                row = extra->transform();
                activeRows.emplace_back(row);
                RecalculateListPositions();
                counter = 0;
            }
            engine::SceneObject* copy = engine::Instantiate(endScreenItemTemplate->sceneObject(), row);
            copy->SetActive(true);
            EndScreenItem* item = copy->GetComponent<EndScreenItem>();
            // Dropped before its kind is recorded: CheckMealReady would otherwise wait for a stack
            // that cannot be tapped.
            if (!item) {
                engine::Destroy(copy);
                continue;
            }
            ++counter;
            objectsByKind[kind] = {};
            kindOrder.push_back(kind);
            GenericObject* object = entry.obj.data();
            // The number shown at first is the level's count for the kind; UpdateQuantity replaces
            // it with the count collected.
            item->SetUpEndScreenItem(kind, object ? object->sprite : nullptr, entry.number);
            activeListItems.emplace_back(item);
            engine::Ref<EndScreenItem> itemRef(item);
            if (item->button)
                item->button->onClick.Add(item, [this, itemRef] {
                    // The hint goes away at a tap on any item, even one whose stack is empty and
                    // sends nothing.
                    if (itemRef) itemRef->OnClick();
                    DisableFTUE();
                });
            item->onStackEmpty.Add(this, [this] { OnStackEmpty(); });
            if (activeListItems.size() == 1) fingerObjectT = item->TAPMarker;
        }
    }
    ShowFinger(false);
    RecalculateListPositions();
    GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    const int total = group ? group->totalNumObjects() : 0;
    // The share of one object in percent: 40 objects give 2.5 each, so 30 landed ones add up to
    // 75. A missing or empty group gives 0 and avoids the division by zero.
    deltaPercentage = total > 0 ? 100.0f / static_cast<float>(total) : 0.0f;
}

void UIEndScreen::ShowFinger(bool on) {
    if (!fingerObjectT) return;
    // Only the image is switched, so the hint can come back; DisableFTUE switches off the whole
    // marker object. Without a marker the prompts are left as they are too.
    if (engine::UIImage* image = fingerObjectT->sceneObject()->GetComponent<engine::UIImage>()) image->SetEnabled(on);
    for (const auto& prompt : FTUEPrompts) SetActive(prompt, on);
}

void UIEndScreen::DisableFTUE() {
    if (!fingerObjectT) return;
    fingerObjectT->sceneObject()->SetActive(false);
    for (const auto& prompt : FTUEPrompts) SetActive(prompt, false);
}

void UIEndScreen::RecalculateListPositions() {
    // Row i sits i x YOffset from the starting place: with an offset of 200 the rows are at +0,
    // +200 and +400. Working from the fixed start, not the present position, makes repeated calls
    // harmless to the layout.
    for (std::size_t i = 0; i < activeRows.size(); ++i)
        if (activeRows[i]) activeRows[i]->SetLocalPosition(startingLocalPos + engine::Vector3{0.0f, YOffset * static_cast<float>(i), 0.0f});
}

// An empty stack ignores taps and so never reports itself finished; it is counted as cleared here
// instead. With 4 kinds of which 1 is empty, three taps complete the set. Each call appends again,
// so call it once per Show, after the copies are in.
void UIEndScreen::CheckForEmptyItems() {
    for (const auto& [kind, objects] : objectsByKind)
        if (objects.empty()) clearMap.push_back(true);
}

void UIEndScreen::UpdateQuantity(GameEvents::FinishState finishState) {
    // Kept for the outro, which starts only after the last stack has landed and needs to know then
    // whether the round was won.
    state = finishState;
    bool allEmpty = true;
    for (const auto& item : activeListItems) {
        if (!item) continue;
        auto kind = objectsByKind.find(item->typeName);
        const int count = kind == objectsByKind.end() ? 0 : static_cast<int>(kind->second.size());
        item->SetQuantity(count);
        if (count > 0) allEmpty = false;
    }
    ShowFinger(true);
    // With no stack to tap, OnStackEmpty would never come and the screen would wait for ever, so
    // the customer walk is started from here. A list without items takes this path too.
    if (!allEmpty) return;
    ShowFinger(false);
    SimpleTimer::Create(0.0f, [finishState] {
        if (EndGameScene* scene = EndGameScene::instance()) scene->AnimateCustomerWalking(finishState);
    });
}

void UIEndScreen::OnIndividualFoodItemSent() {
    // The doubled step when the count reaches a scene-set total is kept as the scene tunes it.
    if (totalObjAmount > 0.0f && totalAmountCollect + 1.0f == totalObjAmount) totalRoundPercent += deltaPercentage;
    totalRoundPercent += deltaPercentage;
    totalAmountCollect += 1.0f;
    // The value passed is in percent, not a fraction, and is the running sum of all landings since
    // Show.
    if (LevelCompleteTallly* tally = LevelCompleteTallly::instance.Get()) tally->SetProgressBarValue(totalRoundPercent);
}

void UIEndScreen::OnStackEmpty() {
    clearMap.push_back(true);
    CheckMealReady();
}

void UIEndScreen::CheckMealReady() {
    // Only the number of entries matters, not their values, so each kind may add just one: either
    // from CheckForEmptyItems or from its finished flight.
    if (clearMap.size() < objectsByKind.size()) return;
    AnimateOut();
    if (EndGameScene* scene = EndGameScene::instance()) scene->AnimateCustomerWalking(state);
}

void UIEndScreen::AnimateOut() {
    EndGameScene* scene = EndGameScene::instance();
    SetActive(progressBar, false);
    // A win sends the vehicles off; every other state keeps them, turns their smoke on and brings
    // in the police car with its lights.
    if (state == GameEvents::FinishState::WIN) {
        SetActive(blueAndRedFlashingLight, false);
        if (engine::Animator* police = AnimatorOf(PoliceCar)) police->SetBool("PoliceDriveIn", false);
        if (!scene) return;
        for (const auto& vehicle : scene->getawayVehicles) {
            SetSmoke(vehicle, false);
            engine::Animator* animator = AnimatorOf(vehicle);
            if (!animator) continue;
            animator->SetBool("DriveOut", true);
            PlayAnimState(animator, "CarAnim_Out", 0, -1.0f);
            animator->SetBool("DriveIn", false);
            engine::Ref<engine::Animator> ref(animator);
            // DriveOut is only a pulse: the state has been started above, and the flag is taken
            // back so that it does not stay set for the next drive-in.
            CInvoker::InvokeDelayed(
                [ref] {
                    if (ref) ref->SetBool("DriveOut", false);
                },
                0.0f);
        }
        return;
    }
    if (scene)
        for (const auto& vehicle : scene->getawayVehicles) SetSmoke(vehicle, true);
    if (engine::Animator* police = AnimatorOf(PoliceCar)) police->SetBool("PoliceDriveIn", true);
    SetActive(blueAndRedFlashingLight, true);
}

void UIEndScreen::ResetFoodLayoutGroups() {
    if (panel) {
        engine::Transform* root = panel->transform();
        std::vector<engine::SceneObject*> extraRows;
        for (std::size_t i = 0; i < root->childCount(); ++i) {
            engine::SceneObject* child = root->GetChild(i)->sceneObject();
            // Extra rows are recognised by "Clone" in the name of the copied object, so no lasting
            // child of the panel may carry that word. They are gathered first because destroying a
            // child during the loop could shift the indices.
            if (child->name.find("Clone") != std::string::npos) extraRows.push_back(child);
        }
        for (engine::SceneObject* child : extraRows) engine::Destroy(child);
    }
    if (horizontalListParent) horizontalListParent->SetLocalPosition(startingLocalPos);
}

void UIEndScreen::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("endScreenItemTemplate", endScreenItemTemplate);
    v("emptyListTemplate", emptyListTemplate);
    v("horizontalListParent", horizontalListParent);
    v("fingerObjectT", fingerObjectT);
    v("FTUEPrompts", FTUEPrompts);
    v("YOffset", YOffset);
    v("maxItemsPerList", maxItemsPerList);
    v("totalObjAmount", totalObjAmount);
    v("blueAndRedFlashingLight", blueAndRedFlashingLight);
    v("PoliceCar", PoliceCar);
    v("progressBar", progressBar);
}

// ---- 3. LevelCompleteTallly ---------------------------------------------------------------

void LevelCompleteTallly::OnCreate() {
    instance = this;
    // The bar is emptied at a reset and again when the level is won or lost, so no share from an
    // earlier round stays on show.
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onLevelWin.Add(this, [this] { OnReset(); });
    GameEvents::onLevelFail.Add(this, [this] { OnReset(); });
    if (percentTXT) percentTXT->sceneObject()->SetActive(true);
}

void LevelCompleteTallly::SetSlider(float value) {
    if (progressSlider) progressSlider->SetValueWithoutNotify(value);
}

void LevelCompleteTallly::SetProgressBarValue(float t) {
    const float u = t / 100.0f;
    if (fill) fill->color = gradient.Evaluate(u);
    SetSlider(u);
    // Rounded to two decimals: 33.3333 becomes 3333.33, then 3333, then 33.33. The cap keeps the
    // text at 100% when the added float shares come out slightly above it; it applies to the text
    // only, not to the slider or the colour.
    const float shown = std::min(engine::Mathf::Round(t * 100.0f) / 100.0f, 100.0f);
    if (percentTXT) percentTXT->text = engine::ToString(engine::NumberValue::Of(shown), "R") + "%";
}

void LevelCompleteTallly::OnReset() {
    SetSlider(0.0f);
    // The text is emptied, not set to 0%, so no number shows until the first object lands. The
    // fill keeps its last colour until then.
    if (percentTXT) percentTXT->text.clear();
}

void LevelCompleteTallly::Fields(engine::FieldVisitor& v) {
    v("progressSlider", progressSlider);
    v("fill", fill);
    v("gradient", gradient);
    v("percentTXT", percentTXT);
}

// ---- 4. UIScreenNewStall ------------------------------------------------------------------

void UIScreenNewStall::OnCreate() {
    instance = this;
    UIBaseScreen::OnCreate();
    SetActive(panel2, false);
}

void UIScreenNewStall::Show() {
    UIBaseScreen::Show();
    if (panel2) {
        panel2->SetActive(true);
        if (anim) PlayAnimState(anim.Get(), "Show2", -1, 0.0f);
    }
    Level* next = GameManager::nextLevel();
    // Without a next level the screen stays open with the pictures and texts it already has.
    if (!next) return;
    if (vaultImage) vaultImage->sprite = next->stall;
    if (vaultUnlockedText) vaultUnlockedText->text = Upper(FoodTypeExtensions::ToCustomString(next->foodType)) + " LOCATED";
    if (vehicleImage) vehicleImage->sprite = next->vehicle;
    if (vehicleUnlockedText)
        vehicleUnlockedText->text = Upper(VehicleTypeExtensions::ToCustomString(next->vehicleType)) + " UNLOCKED!";
}

void UIScreenNewStall::OnClickClaim() {
    // With an animator the level-complete step is left to OnHideAnimationFinished; starting it
    // here as well would run it twice.
    if (anim) {
        Hide([] {});
        return;
    }
    // Without a hide clip nothing would report the end of the hide: the screen closes now.
    HideInstant();
    EndGameScene::ShowLevelComplete(GameEvents::FinishState::WIN);
}

// Only the second panel goes; the screen itself stays open until the claim.
void UIScreenNewStall::OnClickHidePanel() { SetActive(panel2, false); }

void UIScreenNewStall::OnHideAnimationFinished() {
    // Read before the base handler runs, so that nothing it changes can affect the answer. If the
    // screen was shown again during the hide, this end is out of date and must not open the
    // level-complete step over it.
    const bool stale = IsHideCancelledByShow();
    UIBaseScreen::OnHideAnimationFinished();
    if (!stale) EndGameScene::ShowLevelComplete(GameEvents::FinishState::WIN);
}

void UIScreenNewStall::Fields(engine::FieldVisitor& v) {
    UIBaseScreen::Fields(v);
    v("vaultImage", vaultImage);
    v("vaultUnlockedText", vaultUnlockedText);
    v("vehicleImage", vehicleImage);
    v("vehicleUnlockedText", vehicleUnlockedText);
    v("panel2", panel2);
}
