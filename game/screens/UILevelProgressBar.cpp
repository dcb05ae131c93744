/*
 * Shows how much of the level has been eaten, next to the best share reached before. Each consume
 * event turns the player's piece count into a share from 0 to 1, which drives the slider, the food
 * silhouette and the percent text and, during play, may become the level's new best. A reset
 * empties the slider and rereads level numbers, attempt, food name and best from the current
 * level.
 */
#include "game/screens/UILevelProgressBar.h"

#include <algorithm>

#include "engine/math/Mathf.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/PlayerCharacter.h"

ENGINE_REGISTER(UILevelProgressBar, engine::Component);

namespace {

void SetText(const engine::Ref<engine::UIText>& label, const std::string& text) {
    if (label) label->text = text;
}

}  // namespace

float UILevelProgressBar::Share(int collected, int total) {
    // Handles totals of 0 and 1 apart, since total - 1 would be zero or negative as a divisor; a
    // single piece then fills the bar.
    if (total <= 1) return collected > 0 ? 1.0f : 0.0f;
    // The bar is full one piece before the total: of 101 objects, 50 collected give 0.5 and 100
    // give 1. The clamp holds it there for the last piece.
    return engine::Mathf::Clamp01(static_cast<float>(collected) / static_cast<float>(total - 1));
}

std::string UILevelProgressBar::Percent(float share) {
    // Capped at 99, so a full share of 1 still reads 99%, as does 0.997, which would round to 100.
    return std::to_string(std::min(engine::Mathf::RoundToInt(share * 100.0f), 99)) + "%";
}

void UILevelProgressBar::OnCreate() {
    instance = this;
    slider = GetComponentInChildren<engine::UISlider>(true);
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onConsumeBlock.Add(this, [this](engine::SceneObject* obj) { OnProgress(obj); });
    // Fills the labels right away instead of leaving them as they are until the first reset event.
    OnReset();
}

void UILevelProgressBar::OnEnabled() {
    SetText(progressNumber, "0");
    ShowLevelNumbers();
    if (silhouetteFoodIconFill) silhouetteFoodIconFill->SetFillAmount(0.0f);
}

void UILevelProgressBar::ShowLevelNumbers() {
    const int index = LevelDatabase::currentLevelIndex();
    // The index counts from 0: index 0 shows 1 on the left and 2, the next level, on the right.
    SetText(leftNumber, std::to_string(index + 1));
    SetText(rightNumber, std::to_string(index + 2));
}

void UILevelProgressBar::OnReset() {
    if (currentProgressHandle) currentProgressHandle->SetActive(false);
    if (slider) slider->SetValue(0.0f);
    SetText(progressNumber, "0%");
    ShowLevelNumbers();
    Level* level = GameManager::currentLevel();
    // The count holds earlier attempts, so one is added for the round to come: after 2 attempts
    // the label reads ATTEMPT: 3.
    SetText(attemptCount, "ATTEMPT: " + std::to_string((level ? level->numAttempts() : 0) + 1));
    SetText(foodItem, level ? level->FoodName : std::string());
    const float best = level ? level->bestScore() : 0.0f;
    // Without a best score the marker is hidden, so it does not sit at the bar's left end.
    if (bestProgressHandle) bestProgressHandle->sceneObject()->SetActive(best > 0.0f);
    SetBestScore(best);
}

void UILevelProgressBar::OnProgress(engine::SceneObject*) {
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    // Reads the player's own total instead of counting events here, so the share depends on that
    // total being updated before this handler runs.
    const float t = Share(PlayerCharacter::numPiecesCollected, group ? group->totalNumObjects() : 0);
    if (slider) slider->SetValue(t);
    if (silhouetteFoodIconFill) silhouetteFoodIconFill->SetFillAmount(t);
    SetText(progressNumber, Percent(t));
    if (currentProgressHandle) currentProgressHandle->SetActive(true);
    // The win's swallow has already ended the round when this bar hears it after the hole: the
    // round's best is then 0 and stays so.
    if (GameEvents::state != GameEvents::State::PLAYING) return;
    Level* level = GameManager::currentLevel();
    // Only a strictly higher share is stored. The marker on the bar does not move with it; it
    // takes the new best at the next OnReset.
    if (level && t > level->bestScore()) level->SetBestScore(t);
}

void UILevelProgressBar::SetBestScore(float dt) {
    engine::RectTransform* handle = bestProgressHandle.Get();
    if (!handle) return;
    // The value is a share, not a time. Both anchors get the same x, so 0.4 puts the marker at 40%
    // of its parent's width, whatever the bar's size, and stretches it over the full height.
    handle->SetAnchors(engine::Vector2(dt, 0.0f), engine::Vector2(dt, 1.0f));
    if (auto* label = handle->GetComponentInChildren<engine::UIText>(true)) label->text = Percent(dt);
}

void UILevelProgressBar::sdfsdf() {
    OnReset();
    // Moves just the marker and its label, to 50%; the level's stored best is not touched.
    SetBestScore(0.5f);
}

void UILevelProgressBar::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("progressNumber", progressNumber);
    v("leftNumber", leftNumber);
    v("rightNumber", rightNumber);
    v("attemptCount", attemptCount);
    v("foodItem", foodItem);
    v("handleParent", handleParent);
    v("currentProgressHandle", currentProgressHandle);
    v("bestProgressHandle", bestProgressHandle);
    v("silhouetteFoodIconFill", silhouetteFoodIconFill);
}
