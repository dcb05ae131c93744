/*
 * Registers the ad placement asset and its database as engine types.
 */
#include "framework/data/AdVariant.h"

#include "engine/types/Types.h"

ENGINE_REGISTER(Tavik::Ads::AdVariant, Tavik::Core::BaseScriptableType);
ENGINE_REGISTER(Tavik::Ads::AdVariantDatabase, engine::Component);
