#pragma once
// PlayerCharacter: the hole. It moves across the board on the framework's joystick-driven
// player at a speed that grows with its size and the speed upgrade; every object that falls
// into its trigger pays money by its size group, counts towards the sats reward the backend
// grants every 25 objects and, when it is the last one, wins the round. Its scale follows the
// size meter, and during a magnet boost it pulls nearby objects on every physics step.
//
// Sections:
//   1. Fields, statics and constants
//   2. Engine callbacks and the round's handlers
//
// Main thread only. The per-frame and per-step work allocates nothing once warm: the magnet
// queries into its own 32-entry buffer.

#include <array>
#include <cstdint>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/SceneObject.h"
#include "game/meta/HoleSkin.h"
#include "world/characters/BaseJoystickControlledPlayerCharacter.h"

class PlayerCharacter : public Tavik::Core::BaseJoystickControlledPlayerCharacter {
public:
    // ---- 1. Fields, statics and constants -----------------------------------------------

    engine::Ref<engine::Renderer> holeInterior;
    HoleSkinReference skin;
    engine::Ref<engine::SceneObject> boostMagnetEffect;
    engine::Ref<engine::SceneObject> boostIncomeEffect;
    engine::Ref<engine::Transform> gameCamera;
    engine::Ref<engine::Collider> bottomCollider;
    engine::Ref<engine::Transform> timerMarker;
    float scaleDt = 1.0f;
    std::array<engine::Collider*, 32> magnetHits{};

    static inline engine::Ref<PlayerCharacter> localPlayer;
    static inline engine::Event<> onBlockConsumed;
    static inline engine::Event<> onHoleSizeUp;
    static inline std::int32_t numPiecesCollected = 0;
    static inline double moneyCollected = 0.0;

    static constexpr int SATPayoutPickUpAmount = 25;
    static constexpr float minScale = 0.62877f;
    static constexpr float maxScale = 2.3f;
    static constexpr float minSpeedBoost = 0.0f;
    static constexpr float maxSpeedBoost = 0.4f;
    static constexpr float startFieldOfView = 60.0f;
    static constexpr float maxFieldOfView = 70.0f;
    static constexpr float minCameraDistance = 0.0f;
    static constexpr float maxCameraDistance = 3.0f;
    static constexpr float magnetRadius = 3.5f;
    static constexpr float magnetForce = 13.0f;
    static constexpr const char* kBlocksSinceLastPayoutKey = "SATs.BlocksSinceLastPayout";
    // How long a sats reward request may take (resends included) before its objects count
    // again towards the next one.
    static constexpr float kPayoutConfirmSeconds = 90.0f;

    static int SATRunningBlockCount();
    static void SetSATRunningBlockCount(int value);
    static bool IsReadyForSATPayment() { return SATRunningBlockCount() > 24; }

    // ---- 2. Engine callbacks and the round's handlers -----------------------------------

    float speed() const override;
    void OnCreate() override;
    void OnFrame() override;
    void OnLateFrame() override;
    void OnPhysicsStep() override;

    void OnReset();
    void OnConsumeBlock(engine::SceneObject* piece);
    void OnLevelUp();
    void RefreshScale();
    void SetScale(float dt);
    void ShowSkin(const HoleSkinReference& reference);
    void ShowSkin(HoleSkin* holeSkin);

    void Fields(engine::FieldVisitor& v) override;

private:
    void ScaleTimer();
    void RequestSatsReward();

    // Objects of a reward request not yet confirmed by the backend, and the request's number.
    int unconfirmedPayout_ = 0;
    int payoutRequest_ = 0;
    engine::Subscription payoutConfirm_;
};
