#include "game/screens/UIAndroidAdIcon.h"

#include "engine/resources/Application.h"
#include "engine/scene/SceneObject.h"
#include "engine/types/Types.h"
#include "services/RemoteConfigManager.h"
#include "services/SDKManager.h"

ENGINE_REGISTER(UIAndroidAdIcon, engine::Component);

using TavikRemoteConfig::RemoteConfigManager;

void UIAndroidAdIcon::OnStart() {
    if (engine::SceneObject* t = target.Get()) t->SetActive(false);
    if (engine::Application::platform() == "IPhonePlayer") return;
    if (RemoteConfigManager::IsRemoteConfigReady()) {
        OnRemoteConfigReady();
        return;
    }
    fetched_ = RemoteConfigManager::onRemoteConfigFetched.Add(this, [this] { OnRemoteConfigReady(); });
    subscribed_ = true;
}

void UIAndroidAdIcon::OnRemoteConfigReady() { sceneObject()->SetActive(Tavik::Core::SDKManager::reviewMode); }

void UIAndroidAdIcon::OnDestroyed() {
    if (subscribed_) RemoteConfigManager::onRemoteConfigFetched.Remove(fetched_);
    subscribed_ = false;
}

void UIAndroidAdIcon::Fields(engine::FieldVisitor& v) { v("target", target); }
