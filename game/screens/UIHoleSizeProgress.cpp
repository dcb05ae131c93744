/*
 * Turns consumed blocks into growth steps and answers questions about the hole's size. Each
 * consume event advances one counter; when it passes the step's length, level and chunk rise
 * together and the level-up event is raised. The static queries then read that state: sizeDelta
 * uses level, counted from 0, while the scale, speed and camera queries use chunk, counted from 1,
 * to look up the level's curves. A reset sets both counters back and has the hole rescale.
 */
#include "game/screens/UIHoleSizeProgress.h"

#include "engine/log/Debug.h"
#include "engine/math/Mathf.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObjectGroup.h"
#include "game/meta/HoleSkin.h"
#include "game/content/Level.h"
#include "game/content/LevelDatabase.h"
#include "game/play/PlayerCharacter.h"
#include "services/ABTestManager.h"

using TavikRemoteConfig::ABTestManager;

ENGINE_REGISTER(UIHoleSizeProgress, engine::Component);

void UIHoleSizeProgress::OnCreate() {
    Instance = this;
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onConsumeBlock.Add(this, [this](engine::SceneObject* block) { UpdateProgress(block); });
}

void UIHoleSizeProgress::OnReset() {
    if (fill) fill->SetFillAmount(0.0f);
    levelProgress = 0;
    level = 0;
    chunk = 1;
    // Comes after the counters are set back, so a scale worked out from them during this call is
    // the starting one.
    if (PlayerCharacter* hole = PlayerCharacter::localPlayer.Get()) hole->RefreshScale();
}

void UIHoleSizeProgress::UpdateProgress(engine::SceneObject*) {
    const GenericObjectGroup* group = GameManager::currentObjectGroupInstance.get();
    const int total = group ? group->totalNumObjects() : 0;
    ++levelProgress;
    // Whole-number division: 100 objects give c = 10, so the 11th block completes a step and 99
    // blocks make nine steps. With fewer than ten objects, or no group, c is 0 and each block is a
    // step.
    const int c = total / maxLevel;
    if (levelProgress > c) {
        levelProgress = 0;
        ++level;
        ++chunk;
        // Raised once level and chunk are updated, so a listener that asks for the size gets the
        // new step.
        GameEvents::EnterHoleLevelUp();
    }
    // Dividing by c + 1 avoids a zero divisor and keeps the bar just short of full: with c = 10
    // the highest value shown is 10/11, then the next block empties it.
    if (fill) fill->SetFillAmount(engine::Mathf::Clamp01(static_cast<float>(levelProgress) / static_cast<float>(c + 1)));
}

int UIHoleSizeProgress::CurrentChunk() { return Instance ? Instance->chunk : 1; }

namespace {

// The level of the round on the board; the saved current level before any layout.
Level* RoundLevel() {
    if (Level* level = GameManager::currentObjectGroupLevel.Get()) return level;
    return LevelDatabase::instance() ? GameManager::currentLevel() : nullptr;
}

}  // namespace

float UIHoleSizeProgress::sizeDelta() {
    GameManager* manager = GameManager::instance();
    const float upgrade = manager && manager->sizeUpgrade ? static_cast<float>(manager->sizeUpgrade->GetAffect()) : 0.0f;
    // Level 3 with an upgrade effect of 2 gives 0.5. A SIZE skin of 20 percent then raises that to
    // 0.6, before the A/B factor is applied. The result is not clamped to 1.
    float d = (static_cast<float>(level) + upgrade) / static_cast<float>(maxLevel);
    if (HoleSkin* skin = HoleSkin::selectedSkin(); skin && skin->hasBuff && skin->buffType == HoleSkin::BuffType::SIZE)
        d = d + d * skin->sizePercent / 100.0f;
    return d * ABTestManager::sizeMultipler;
}

float UIHoleSizeProgress::scaleMultipler() {
    Level* current = RoundLevel();
    const int c = CurrentChunk();
    // The curve counts from chunk 5 on, the fourth step up; before that, or on a level without the
    // curve, the factor 1 changes nothing.
    if (c < 5 || !current || !current->usesScaleExpo) return 1.0f;
    return current->scaleExoCurve.Evaluate(static_cast<float>(c));
}

float UIHoleSizeProgress::speedMultipler() {
    const int c = CurrentChunk();
    if (c < 6) return 1.0f;
    Level* current = RoundLevel();
    // Speed joins one chunk later than scale and takes a ninth of the same curve on top of 1: a
    // curve value of 1.8 gives 1.2.
    if (current && current->usesScaleExpo) return 1.0f + current->scaleExoCurve.Evaluate(static_cast<float>(c)) / 9.0f;
    return 1.0f;
}

float UIHoleSizeProgress::scaledFOV() {
    Level* current = RoundLevel();
    const int c = CurrentChunk();
    // Returned in place of a curve value, under the same conditions that make scaleMultipler
    // return 1; a caller has to tell it apart from a real reading.
    if (c < 5 || !current || !current->usesScaleExpo) return -1000.0f;
    engine::Debug::Log("chunk: " + std::to_string(c));
    return current->cameraScaleCurve.Evaluate(static_cast<float>(c));
}

void UIHoleSizeProgress::Fields(engine::FieldVisitor& v) {
    Component::Fields(v);
    v("fill", fill);
    v("levelProgress", levelProgress);
    v("chunk", chunk);
}
