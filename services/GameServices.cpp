/*
 * Builds the scene object that carries the SDK, A/B test, notification and purchase components,
 * and gives a host static calls around it. Start() only attaches the components; their own
 * creation and start hooks do the work. RequestInterstitialsEvery() makes a second, separate
 * object whose routine asks AdManager for an ad in an endless loop. ResetForNewRun() passes the
 * reset on to the classes that hold static state, and it destroys no scene object.
 */
#include "services/GameServices.h"

#include "engine/routines/Routine.h"
#include "engine/scene/Component.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "publisher/sdk/LBSDK.h"
#include "services/ABTestManager.h"
#include "services/AdManager.h"
#include "services/NotificationManager.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"
#include "services/ServicesStatus.h"
#include "services/StorePurchasingManager.h"

namespace Tavik::Core {

// Stands in for a game's level ends: one interstitial request per period of game time.
class IntervalInterstitialRequests : public engine::Component {
public:
    float seconds = 30.0f;
    Tavik::Ads::AdVariantReference placement;

    void OnStart() override { StartRoutine(Requests()); }

private:
    engine::Routine Requests() {
        while (true) {
            // The wait comes before the request, so with 30 seconds the requests fall at 30, 60
            // and 90, and none at the start. Both fields are read again on each turn, so a later
            // change takes effect from the next wait or request.
            co_await engine::Seconds{seconds};
            Tavik::Ads::AdManager::ShowInterstitial(placement);
        }
    }
};

}  // namespace Tavik::Core

ENGINE_REGISTER(Tavik::Core::IntervalInterstitialRequests, engine::Component);

namespace Tavik::Core {

engine::SceneObject* GameServices::Start(engine::SceneObject* parent) {
    engine::SceneObject* object = engine::SceneObject::Create(ObjectName, parent ? parent->transform() : nullptr);
    object->AddComponent<SDKManager>();
    object->AddComponent<TavikRemoteConfig::ABTestManager>();
    object->AddComponent<NotificationManager>();
    object->AddComponent<PurchasingManager::StorePurchasingManager>();
    return object;
}

void GameServices::RequestInterstitialsEvery(float seconds, const std::string& placement) {
    engine::SceneObject* object = engine::SceneObject::Create("IntervalInterstitialRequests");
    auto* requests = object->AddComponent<IntervalInterstitialRequests>();
    // Written after the component is attached, in place of the 30 second default and the empty
    // placement.
    requests->seconds = seconds;
    requests->placement = Tavik::Ads::AdVariantReference(placement);
}

std::string GameServices::StatusText() { return Tavik::Ads::ServicesStatus::StatusText(); }

void GameServices::ResetForNewRun() {
    Vandrel::Lumbra::LBSDK::ResetForNewRun();
    Tavik::Ads::AdManager::ResetForNewRun();
    TavikRemoteConfig::RemoteConfigManager::ResetForNewRun();
    TavikRemoteConfig::ABTestManager::ResetToDefaults();
    SDKManager::ResetForNewRun();
    PurchasingManager::StorePurchasingManager::ResetForNewRun();
}

}  // namespace Tavik::Core
