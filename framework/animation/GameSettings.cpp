/*
 * Registers the settings type as an engine data asset and hands its fields to a visitor under
 * fixed names; a new setting has to be listed here too, or the visitor will not see it.
 */
#include "framework/animation/GameSettings.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(GameSettings, engine::DataAsset);

void GameSettings::Fields(engine::FieldVisitor& v) {
    v("useDeveloperMode", useDeveloperMode);
    v("transferAnimationTime", transferAnimationTime);
    v("transferAnimationHeight", transferAnimationHeight);
    v("transferAnimationRotation", transferAnimationRotation);
    v("maxItemsPerTransferAnimation", maxItemsPerTransferAnimation);
    v("modelsPerItemTransferAnimation", modelsPerItemTransferAnimation);
    v("layerPlayer", layerPlayer);
    v("layerWorld", layerWorld);
    v("layerDebris", layerDebris);
    v("layerRagdoll", layerRagdoll);
    v("layerHitbox", layerHitbox);
}
