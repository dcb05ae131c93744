#pragma once
// GameSettings: the framework's settings asset, loaded on first use from the packaged
// resources by the name "GameSettings": the timing of flying-item animations and the physics
// layer numbers the world's interactions, pickups, ragdolls and hit boxes use.

#include <cstdint>

#include "framework/runtime/SafeInstancedAsset.h"

class GameSettings : public Tavik::Core::SafeInstancedAsset<GameSettings> {
public:
    bool useDeveloperMode = false;
    // Flight of one item, seconds; also the base of the spacing between launches.
    float transferAnimationTime = 1.5f;
    // Height of the flight arc, world units.
    float transferAnimationHeight = 4.0f;
    // Degrees each item turns about the vertical axis during its flight.
    float transferAnimationRotation = 180.0f;
    // The most items one animation flies.
    std::int32_t maxItemsPerTransferAnimation = 10;
    std::int32_t modelsPerItemTransferAnimation = 1;
    std::int32_t layerPlayer = 0;
    std::int32_t layerWorld = 0;
    std::int32_t layerDebris = 0;
    std::int32_t layerRagdoll = 0;
    std::int32_t layerHitbox = 0;

    void Fields(engine::FieldVisitor& v) override;
};
