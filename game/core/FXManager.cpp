/*
 * Plays the game's positional effects through static calls that forward to the most recently
 * created manager. When no manager exists, those calls play nothing. Some effects are also
 * parented after playing, so they follow the hole or a given transform instead of staying where
 * they started.
 */
#include "game/core/FXManager.h"

#include "engine/scene/SceneObject.h"
#include "game/play/PlayerCharacter.h"

ENGINE_REGISTER(FXManager, Tavik::Core::BaseFXManager);

void FXManager::OnCreate() {
    BaseFXManager::OnCreate();
    instance_ = this;
    // Each PositionEffect of this class is initialized here. A new one has to be added to this
    // list as well as to Fields.
    for (PositionEffect* effect : {&legoPieceLand, &sizeUpEffect, &timerUpEffect, &speedUpEffect,
                                   &customerSuccessEffect, &customerFailEffect, &sizeUpExplosion, &moneyExplosion})
        effect->Initialize();
}

void FXManager::AttachToHole(engine::SceneObject* explosion) {
    PlayerCharacter* hole = PlayerCharacter::localPlayer.Get();
    // With no local player, the explosion stays unparented where it was played.
    if (!explosion || !hole) return;
    explosion->transform()->SetParent(hole->transform(), false);
    // Set after parenting because it is relative to the hole; it replaces the position the
    // explosion was played at.
    explosion->transform()->SetLocalPosition({0.52f, 0.67f, -0.06f});
}

void FXManager::AttachAbove(PositionEffect& effect, engine::Transform* t) {
    // Checked before playing, so a null transform produces no effect at all.
    if (!t) return;
    engine::SceneObject* played = effect.Play(t->position() + engine::Vector3::up() * 3.6f);
    if (played) played->transform()->SetParent(t, true);
}

void FXManager::MakeSizeUpEffect(engine::Vector3 position) {
    // Counted before the manager check, so requests made without a manager are included. The money
    // explosion plays the same burst but does not raise this count.
    ++sizeUpCount;
    FXManager* manager = instance();
    if (!manager) return;
    manager->sizeUpEffect.Play(position);
    AttachToHole(manager->sizeUpExplosion.Play(position));
}

void FXManager::MakeMoneyExplosionEffect(engine::Vector3 position) {
    FXManager* manager = instance();
    if (!manager) return;
    manager->sizeUpEffect.Play(position);
    AttachToHole(manager->moneyExplosion.Play(position));
}

void FXManager::MakeTimerEffect(engine::Vector3 position) {
    if (FXManager* manager = instance()) manager->timerUpEffect.Play(position);
}

void FXManager::MakeSpeedEffect(engine::Vector3 position) {
    if (FXManager* manager = instance()) manager->speedUpEffect.Play(position);
}

void FXManager::MakeCustomerSuccessEffect(engine::Transform* t) {
    if (FXManager* manager = instance()) AttachAbove(manager->customerSuccessEffect, t);
}

void FXManager::MakeCustomerFailEffect(engine::Transform* t) {
    if (FXManager* manager = instance()) AttachAbove(manager->customerFailEffect, t);
}

void FXManager::MakeLegoPieceLandEffect(engine::Vector3 position) {
    if (FXManager* manager = instance()) manager->legoPieceLand.Play(position);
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
