#include "game/screens/UIAndroidAdIcon.h"

#include "engine/resources/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"

ENGINE_REGISTER(UIAndroidAdIcon, engine::Component);

using Tavik::Core::SDKManager;
using TavikRemoteConfig::RemoteConfigManager;

void UIAndroidAdIcon::OnStart() {
    if (engine::SceneObject* t = target.Get()) t->SetActive(false);
    if (engine::Application::platform() == "IPhonePlayer") return;
    if (SDKManager::reviewModeDecided) {
        ShowReviewMode();
        return;
    }
    // Readiness can come before the SDK manager has read review mode from the fetched values:
    // the marker shows what is known at readiness and follows the decision when it comes.
    decided_ = SDKManager::onReviewModeDecided.Add(this, [this] { ShowReviewMode(); });
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        ShowReviewMode();
        return;
    }
    fetched_ = RemoteConfigManager::onRemoteConfigFetched.Add(this, [this] { ShowReviewMode(); });
}

void UIAndroidAdIcon::ShowReviewMode() { sceneObject()->SetActive(SDKManager::reviewMode); }

void UIAndroidAdIcon::OnDestroyed() {
    RemoteConfigManager::onRemoteConfigFetched.Remove(fetched_);
    SDKManager::onReviewModeDecided.Remove(decided_);
    fetched_ = {};
    decided_ = {};
}

void UIAndroidAdIcon::Fields(engine::FieldVisitor& v) { v("target", target); }
