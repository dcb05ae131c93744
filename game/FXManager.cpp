/*
 * Prepares the game's positional effects and plays the pair that marks a size-up. OnCreate runs
 * the base setup first, then publishes the instance that MakeSizeUpEffect plays through.
 */
#include "game/FXManager.h"

#include "engine/scene/SceneObject.h"
#include "game/PlayerCharacter.h"

ENGINE_REGISTER(FXManager, Tavik::Core::BaseFXManager);

void FXManager::OnCreate() {
    BaseFXManager::OnCreate();
    instance_ = this;
    // The list holds addresses, so Initialize acts on the members themselves and not on copies.
    for (PositionEffect* effect : {&legoPieceLand, &sizeUpEffect, &timerUpEffect, &speedUpEffect,
                                   &customerSuccessEffect, &customerFailEffect, &sizeUpExplosion, &moneyExplosion})
        effect->Initialize();
}

void FXManager::MakeSizeUpEffect(engine::Vector3 position) {
    // Counted before the instance check, so a size-up counts even when no manager can show it.
    ++sizeUpCount;
    FXManager* manager = instance();
    if (!manager) return;
    manager->sizeUpEffect.Play(position);
    engine::SceneObject* explosion = manager->sizeUpExplosion.Play(position);
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    if (explosion && hole) {
        // As a child of the hole the explosion moves with it. The local position is set afterwards
        // because it is relative to the new parent.
        explosion->transform()->SetParent(hole->transform(), false);
        explosion->transform()->SetLocalPosition({0.52f, 0.67f, -0.06f});
    }
}

void FXManager::Fields(engine::FieldVisitor& v) {
    BaseFXManager::Fields(v);
    v("legoPieceLand", legoPieceLand);
    v("sizeUpEffect", sizeUpEffect);
    v("timerUpEffect", timerUpEffect);
    v("speedUpEffect", speedUpEffect);
    v("sizeUpExplosion", sizeUpExplosion);
    v("moneyExplosion", moneyExplosion);
    v("customerSuccessEffect", customerSuccessEffect);
    v("customerFailEffect", customerFailEffect);
}
