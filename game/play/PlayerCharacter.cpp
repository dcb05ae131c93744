/*
 * Runs the hole through a round, mostly in answer to game events. OnReset puts it back at the
 * start, each swallowed object passes through OnConsumeBlock for money, the sats count and the win
 * check, and a level-up rescales it from the size meter. SetScale stores the meter's value in
 * scaleDt, which the camera distance in OnFrame then follows. The piece and money totals are
 * static and restart with each round, while the sats count lives in the preference store and
 * carries over.
 */
#include "game/play/PlayerCharacter.h"

#include <algorithm>
#include <string>

#include "engine/log/Debug.h"
#include "engine/loop/Time.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Material.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/NumberText.h"
#include "framework/runtime/CInvoker.h"
#include "framework/input/HapticUtil.h"
#include "game/core/FXManager.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/play/GenericObject.h"
#include "game/play/GenericObjectGroup.h"
#include "game/play/GenericObjectPlacer.h"
#include "game/content/Level.h"
#include "game/play/SimpleCameraFollow.h"
#include "game/core/SoundManager.h"
#include "game/screens/UIBonusBundleScreen.h"
#include "game/screens/UIHoleSizeProgress.h"
#include "game/screens/UIHudTimer.h"
#include "game/screens/UIReviveScreen.h"
// The hole asks the reward backend for sats every 25 objects; the two libraries call each
// other and meet when the program is linked.
#include "rewards/SatsAPI.h"
#include "services/ABTestManager.h"

using TavikRemoteConfig::ABTestManager;

ENGINE_REGISTER(PlayerCharacter, Tavik::Core::BaseJoystickControlledPlayerCharacter);

int PlayerCharacter::SATRunningBlockCount() {
    return engine::PreferenceStore::Current().GetInt(kBlocksSinceLastPayoutKey, 0);
}

void PlayerCharacter::SetSATRunningBlockCount(int value) {
    engine::PreferenceStore::Current().SetInt(kBlocksSinceLastPayoutKey, value);
}

float PlayerCharacter::speed() const {
    float v = BaseJoystickControlledPlayerCharacter::speed();
    GameManager* manager = GameManager::instance();
    const float upgrade =
        manager && manager->speedUpgrade ? static_cast<float>(manager->speedUpgrade->GetAffectAsPercentage()) : 0.0f;
    // The boosts are summed, not multiplied together: an upgrade of 0.1 at half size gives 1 + 0.1
    // + 0.4 * 0.5 = 1.3 times the base speed.
    v = v * (1.0f + upgrade + maxSpeedBoost * engine::Mathf::Clamp01(UIHoleSizeProgress::sizeDelta()));
    // The SPEED buff adds the skin's own speedBuff, the amount the skin shop shows.
    if (HoleSkin* selected = HoleSkin::selectedSkin();
        selected && selected->hasBuff && selected->buffType == HoleSkin::BuffType::SPEED)
        v += selected->speedBuff;
    // The skin's flat bonus is already in v, so both multipliers scale it too.
    return v * ABTestManager::speedMultipler * UIHoleSizeProgress::speedMultipler();
}

void PlayerCharacter::OnCreate() {
    localPlayer = this;
    GameEvents::onReset.Add(this, [this] { OnReset(); });
    GameEvents::onConsumeBlock.Add(this, [this](engine::SceneObject* piece) { OnConsumeBlock(piece); });
    GameEvents::onHoleLevelUp.Add(this, [this] { OnLevelUp(); });
    ShowSkin(HoleSkinReference(HoleSkin::selectedSkinType()));
    BaseJoystickControlledPlayerCharacter::OnCreate();
}

void PlayerCharacter::ScaleTimer() {
    UIHudTimer* timer = UIHudTimer::instance.Get();
    if (!timer) return;
    // A hole scale of 2 gives the timer a scale of 0.01.
    const engine::Vector3 s = transform()->localScale() / 100.0f * 0.5f;
    timer->transform()->SetLocalScale(s);
}

void PlayerCharacter::OnFrame() {
    // Returning before the base OnFrame also stops the joystick movement while no round is playing
    // or the bonus screen is open.
    if (GameEvents::state != GameEvents::State::PLAYING || UIBonusBundleScreen::IsOpen()) return;
    ScaleTimer();
    BaseJoystickControlledPlayerCharacter::OnFrame();
    if (engine::Transform* rig = gameCamera.Get()) {
        // The rig backs away along its local z as the hole grows, to -1.5 at scaleDt = 0.5, and
        // moves at most one unit a second, so a level-up does not make it jump.
        const engine::Vector3 target(0, 0, -(minCameraDistance + (maxCameraDistance - minCameraDistance) * scaleDt));
        rig->SetLocalPosition(engine::Vector3::MoveTowards(rig->localPosition(), target, engine::Time::deltaTime()));
    }
}

// Runs in every game state, so the timer still follows the hole's scale when OnFrame returns
// early.
void PlayerCharacter::OnLateFrame() { ScaleTimer(); }

void PlayerCharacter::OnPhysicsStep() {
    if (GameEvents::state != GameEvents::State::PLAYING || !GameManager::isMagnetBoostActive) return;
    const engine::Vector3 centre = transform()->position();
    const int count = engine::Physics::OverlapSphereNonAlloc(centre, magnetRadius, magnetHits, 1 << 8);
    for (int i = 0; i < count; ++i) {
        engine::Collider* hit = magnetHits[i];
        if (!hit || !hit->sceneObject()) continue;
        engine::RigidBody* body = hit->sceneObject()->GetComponentInParent<engine::RigidBody>();
        if (!body) continue;
        engine::Vector3 direction = centre - body->transform()->position();
        // The pull is kept horizontal, so height counts neither in the direction nor in the
        // distance.
        direction.y = 0.0f;
        const float d = direction.magnitude();
        // A body right at the centre has no direction; the zero vector avoids dividing by zero.
        const engine::Vector3 unit = d > 0.00001f ? direction / d : engine::Vector3::zero();
        // The pull grows towards the centre: a body 1.5 away gets (3.5 - 1.5) * 13 = 26. As an
        // acceleration it does not depend on mass.
        body->AddForce(unit * (magnetRadius - d) * magnetForce, engine::ForceMode::Acceleration);
    }
}

void PlayerCharacter::OnReset() {
    numPiecesCollected = 0;
    moneyCollected = 0.0;
    Level* level = GameManager::currentLevel();
    if (level && level->environment) {
        // The hole starts where the placer stands, the point the object rings are laid around.
        // Without a level, an environment or a placer it stays where it is.
        if (auto* placer = level->environment->GetComponentInChildren<GenericObjectPlacer>(true))
            Teleport(placer->transform()->position());
    }
    // The meter goes back to zero before RefreshScale reads the size from it.
    UIHoleSizeProgress::level = 0;
    RefreshScale();
    if (gameCamera) gameCamera->SetLocalPosition(engine::Vector3::zero());
    if (SimpleCameraFollow* follow = SimpleCameraFollow::instance()) {
        follow->fieldOfView = startFieldOfView;
        // The camera snaps only after the teleport and the rescale, so it settles on the hole's
        // new place.
        follow->RefreshInstant(transform());
    }
    if (holeInterior) {
        if (auto material = holeInterior->sharedMaterial(); material && level)
            material->SetColor("_TopColor", level->holeFadeColor);
    }
    if (boostMagnetEffect) boostMagnetEffect->SetActive(false);
    if (boostIncomeEffect) boostIncomeEffect->SetActive(false);
}

void PlayerCharacter::RefreshScale() {
    // Listeners run before the new scale is applied, so they still see the old transform and
    // scaleDt. The event also fires on a reset, not only on growth.
    onHoleSizeUp();
    SetScale(UIHoleSizeProgress::sizeDelta());
}

void PlayerCharacter::SetScale(float dt) {
    scaleDt = dt;
    // dt = 0 gives 0.62877 and dt = 1 gives 2.3, before the multiplier. dt is not clamped here.
    const float m = (minScale + (maxScale - minScale) * dt) * UIHoleSizeProgress::scaleMultipler();
    transform()->SetLocalScale({m, m, m});
    if (holeInterior) {
        if (auto material = holeInterior->sharedMaterial())
            material->SetFloat("_FadeStrength", std::max(3.0f - 2.0f * dt, 0.42f));
    }
}

void PlayerCharacter::OnLevelUp() {
    RefreshScale();
    FXManager::MakeSizeUpEffect(transform()->position() + transform()->up() * 0.5f);
}

void PlayerCharacter::RequestSatsReward() {
    // The count is moved out of the store before the request, so objects swallowed while it is
    // pending start a new count from zero.
    const int sent = SATRunningBlockCount();
    SetSATRunningBlockCount(0);
    SatsAPI::GetReward();
    // A request that fails never confirms: its objects count again towards the next one.
    unconfirmedPayout_ += sent;
    // The number marks the latest request. If a second one starts before the first is confirmed,
    // the objects add up, 25 + 25 = 50, and the first one's timer does nothing because its number
    // is old; the second then answers for all 50.
    const int request = ++payoutRequest_;
    // The callbacks can run after the hole is gone, so they hold a weak handle and check it first.
    engine::Ref<PlayerCharacter> self(this);
    // Dropping the previous subscription leaves one confirmation listener at a time.
    SatsAPI::onGotGameData.Remove(payoutConfirm_);
    payoutConfirm_ = SatsAPI::onGotGameData.Add(this, [self, request] {
        if (self && self->payoutRequest_ == request) self->unconfirmedPayout_ = 0;
    });
    Tavik::Core::CInvoker::InvokeDelayed(
        [self, request] {
            if (!self || self->payoutRequest_ != request || self->unconfirmedPayout_ == 0) return;
            engine::Debug::LogWarning("sats reward request unconfirmed; its objects count towards the next one");
            // Added to the current count, not written over it: 25 returned to 10 swallowed
            // meanwhile makes 35, so the next object sends a new request.
            SetSATRunningBlockCount(SATRunningBlockCount() + self->unconfirmedPayout_);
            self->unconfirmedPayout_ = 0;
        },
        kPayoutConfirmSeconds);
}

void PlayerCharacter::OnConsumeBlock(engine::SceneObject* piece) {
    onBlockConsumed();
    ++numPiecesCollected;
    SetSATRunningBlockCount(SATRunningBlockCount() + 1);
    // An object without data still counts towards the sats reward and the win, but pays nothing;
    // INT32_MIN then only reaches the log.
    GenericObjectData* data = piece ? piece->GetComponent<GenericObjectData>() : nullptr;
    const std::int32_t group = data ? data->group : INT32_MIN;
    engine::Debug::LogDebug("group = " + std::to_string(group));
    if (SATRunningBlockCount() > 24) RequestSatsReward();
    if (data) {
        // Group 3 is worth 3, or 6 during an income boost. The floating text shows that value; the
        // earnings multiplier applies only to the sum added below.
        const double value = static_cast<double>(group) * (GameManager::isIncomeBoostActive ? 2.0 : 1.0);
        Tavik::Core::BaseFXManager::MakeFloatingText(transform()->position() + engine::Vector3(0, 0.25f, 0),
                                                     "$" + engine::ToString(engine::NumberValue::Of(value), "n0"),
                                                     engine::Color::white());
        moneyCollected += value * ABTestManager::earningsMultipler;
    }
    HapticUtil::LimitedHaptic(0.1f, engine::HapticKind::LightImpact);
    SoundManager::PlaySound("collect");
    const GenericObjectGroup* group_ = GameManager::currentObjectGroupInstance.get();
    // At least, not exactly: a count that ever overshot the group must still end the round.
    if (group_ && numPiecesCollected >= group_->totalNumObjects()) {
        // The revive screen is closed first so that it does not stay up over the end of the round.
        if (UIReviveScreen::IsShowing()) UIReviveScreen::instance->HideInstant();
        engine::Debug::Log("won game!");
        GameEvents::EnterLevelComplete(GameEvents::FinishState::WIN);
    }
}

void PlayerCharacter::ShowSkin(const HoleSkinReference& reference) {
    skin = reference;
    // Inactive children are searched too, or a skin hidden earlier could not be shown again. A
    // skin on the hole's own object is passed over, since switching that off would switch off the
    // hole.
    for (HoleSkin* s : sceneObject()->GetComponentsInChildren<HoleSkin>(true))
        if (s != nullptr && s->sceneObject() != sceneObject()) s->sceneObject()->SetActive(s->type == reference.type);
}

void PlayerCharacter::ShowSkin(HoleSkin* holeSkin) {
    if (UIHudTimer* timer = UIHudTimer::instance.Get()) timer->SetRoundTime();
    // A null skin becomes the type NONE, which hides every child skin of another type.
    ShowSkin(HoleSkinReference(holeSkin ? holeSkin->type : std::string("NONE")));
}

void PlayerCharacter::Fields(engine::FieldVisitor& v) {
    BaseJoystickControlledPlayerCharacter::Fields(v);
    v("holeInterior", holeInterior);
    // OnCreate sets this again from the selected skin.
    v("skin", skin);
    v("boostMagnetEffect", boostMagnetEffect);
    v("boostIncomeEffect", boostIncomeEffect);
    v("gameCamera", gameCamera);
    v("bottomCollider", bottomCollider);
    v("timerMarker", timerMarker);
    v("scaleDt", scaleDt);
}
