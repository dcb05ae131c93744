// The legal consent view over the consent-management platform.
//
// Sections:
//   1. Registration and the reply's view result
//   2. AndroidUsercentricsNativeProxyWrapper
//   3. AndroidUsercentricsNativeProxy (Java calls and replies)
//   4. UsercentricsConsentView

#include "publisher/core/consent/UsercentricsConsentView.h"

#include <exception>
#include <utility>

#include "engine/types/Types.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/json/Json.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/threading/ThreadUtility.h"
#include "publisher/core/utilities/ReflectionUtility.h"

// The IConsentView base named here is what lets the consent service accept this class from its
// configuration; it rejects a name whose type is not an IConsentView.
ENGINE_REGISTER(Mirelo::UsercentricsConsentView, Mirelo::IConsentView);
ENGINE_REGISTER(Mirelo::UsercentricsNativeProxyWrapper);
ENGINE_REGISTER(Mirelo::AndroidUsercentricsNativeProxyWrapper, Mirelo::UsercentricsNativeProxyWrapper);

namespace Mirelo {

namespace {

constexpr const char* ViewName = "UsercentricsConsentView";
constexpr const char* WrapperName = "AndroidUsercentricsNativeProxyWrapper";
constexpr const char* ProxyName = "AndroidUsercentricsNativeProxy";

// The configuration the proxy reads: the core's while it runs, else the loaded one.
std::shared_ptr<UsercentricsConfigNode> ReadConfigNode() {
    std::shared_ptr<Config> config = Core::Initializer().GetConfig();
    if (!config) config = ConfigTools::LoadConfig();
    auto node =
        config ? config->GetConfigNode<UsercentricsConfigNode>(UsercentricsConfigNode::ConfigKey) : nullptr;
    // Defaults stand in for a missing configuration or section, so the callers use the node
    // without a null check.
    return node ? node : std::make_shared<UsercentricsConfigNode>();
}

}  // namespace

// ---- Registration and the reply's view result --------------------------------------------------

ConsentViewResult ToConsentViewResult(const UsercentricsConsentResult& reply) {
    std::vector<Consent> consents;
    consents.reserve(reply.consents.size());
    for (const UsercentricsConsent& entry : reply.consents) {
        // The template id becomes the service identifier under which the consent service stores
        // the answer. The reply's status is a plain yes or no, so Unknown never results from it. A
        // reply without entries gives a success with no consents.
        consents.emplace_back(ConsentType::Legal, entry.templateId,
                              entry.status ? ConsentStatus::Granted : ConsentStatus::Denied);
    }
    return ConsentViewResult(std::move(consents));
}

// ---- AndroidUsercentricsNativeProxyWrapper -----------------------------------------------------

std::shared_ptr<AndroidUsercentricsNativeProxy> AndroidUsercentricsNativeProxyWrapper::Proxy() {
    // The weak pointer does not keep the listener alive. While something else still holds it, a
    // further show reuses it together with its callback slot; otherwise a new one is made.
    std::shared_ptr<AndroidUsercentricsNativeProxy> proxy = proxy_.lock();
    if (!proxy) {
        proxy = std::make_shared<AndroidUsercentricsNativeProxy>();
        proxy_ = proxy;
    }
    return proxy;
}

void AndroidUsercentricsNativeProxyWrapper::ShowFirstLayerIfNeeded(UsercentricsResultCallback callback) {
    Log::InfoFormat("{0}::ShowFirstLayerIfNeeded", WrapperName);
    Proxy()->ShowFirstLayerIfNeeded(std::move(callback));
}

void AndroidUsercentricsNativeProxyWrapper::ShowSecondLayer(UsercentricsResultCallback callback) {
    Log::InfoFormat("{0}::ShowSecondLayer", WrapperName);
    Proxy()->ShowSecondLayer(std::move(callback));
}

// ---- AndroidUsercentricsNativeProxy ------------------------------------------------------------

AndroidUsercentricsNativeProxy::AndroidUsercentricsNativeProxy()
    : engine::JavaProxy(JavaListenerInterfaceName) {
    // The handlers hold the state, not the listener: a reply handed to the main thread may run
    // after the listener itself is gone.
    Handle("ResponseReceived", [state = state_](std::string responseJsonString) {
        // A reply can arrive on another thread, so its handling is passed to the main thread. The
        // text moves into the lambda because the handler's parameter may be gone by the time it
        // runs.
        ThreadUtility::ExecuteOnMainThread(
            [state, json = std::move(responseJsonString)] { OnResponseReceived(*state, json); });
    });
    Handle("ResponseFailed", [state = state_](std::string errorMessage) {
        ThreadUtility::ExecuteOnMainThread(
            [state, error = std::move(errorMessage)] { OnResponseFailed(*state, error); });
    });
}

UsercentricsResultCallback AndroidUsercentricsNativeProxy::State::Callback() {
    // The copy is taken under the lock and called after its release, so a callback that starts
    // another show can take the same mutex. The slot is not emptied: a second reply calls the same
    // callback again, and the completion source ignores it.
    std::lock_guard lock(mutex);
    return showCallback;
}

void AndroidUsercentricsNativeProxy::ShowFirstLayerIfNeeded(UsercentricsResultCallback callback) {
    Log::InfoFormat("{0}::{1}", ProxyName, "ShowFirstLayerIfNeeded");
    const std::shared_ptr<UsercentricsConfigNode> node = ReadConfigNode();
    engine::JavaClass javaClass(JavaProxyClassName);
    try {
        engine::JavaObject platform = javaClass.CallStatic<engine::JavaObject>("getInstance");
        {
            // The callback is stored before the Java call because the reply may come while that
            // call is still running. The lock ends with this block, so such a reply does not have
            // to wait for the call to return.
            std::lock_guard lock(state_->mutex);
            state_->showCallback = std::move(callback);
        }
        platform.Call<void>("showFirstLayerIfNeeded", shared_from_this(), node->shouldPauseEngine,
                            static_cast<std::int32_t>(node->popupLayout), node->forcePopupDisplay);
    } catch (...) {
        // The class reference is released on the failure path too. The exception then goes on to
        // ShowLayer, which turns a std::exception into an error result.
        javaClass.Dispose();
        throw;
    }
    javaClass.Dispose();
}

void AndroidUsercentricsNativeProxy::ShowSecondLayer(UsercentricsResultCallback callback) {
    Log::InfoFormat("{0}::{1}", ProxyName, "ShowSecondLayer");
    const std::shared_ptr<UsercentricsConfigNode> node = ReadConfigNode();
    engine::JavaClass javaClass(JavaProxyClassName);
    try {
        engine::JavaObject platform = javaClass.CallStatic<engine::JavaObject>("getInstance");
        {
            // Both layers share this one slot, so a new show replaces the callback of the one
            // before it.
            std::lock_guard lock(state_->mutex);
            state_->showCallback = std::move(callback);
        }
        // Unlike the call for the first layer, this one passes neither a popup layout nor the
        // forced display.
        platform.Call<void>("showSecondLayer", shared_from_this(), node->shouldPauseEngine);
    } catch (...) {
        javaClass.Dispose();
        throw;
    }
    javaClass.Dispose();
}

void AndroidUsercentricsNativeProxy::OnResponseReceived(State& state, const std::string& responseJsonString) {
    Log::InfoFormat("{0}::{1}", ProxyName, "OnResponseReceived");
    Log::Info(responseJsonString);
    const UsercentricsResultCallback callback = state.Callback();
    // The reply is outside input: one that does not read still ends the request, with an
    // error, rather than leaving it waiting for ever.
    engine::Result<UsercentricsConsentResult> reply =
        Json::TryDeserializeFromString<UsercentricsConsentResult>(responseJsonString);
    if (!reply) {
        Log::ErrorFormat("{0}::{1} Unable to read the consent platform's reply: {2}", ProxyName,
                         "OnResponseReceived", reply.error());
        if (callback)
            callback(ConsentViewResult(std::string("Unable to read the consent platform's reply.")));
        return;
    }
    Log::InfoFormat("shouldCollectConsent: {0} count: {1}", reply->shouldCollectConsent,
                    reply->consents.size());
    if (callback) callback(ToConsentViewResult(*reply));
}

void AndroidUsercentricsNativeProxy::OnResponseFailed(State& state, const std::string& errorMessage) {
    Log::ErrorFormat("{0}::{1} Error message: {2}", ProxyName, "OnResponseFailed", errorMessage);
    const UsercentricsResultCallback callback = state.Callback();
    if (callback) callback(ConsentViewResult(errorMessage));
}

// ---- UsercentricsConsentView -------------------------------------------------------------------

engine::Task<ConsentViewResult> UsercentricsConsentView::Show() {
    return ShowLayer(Layer::First);
}

engine::Task<ConsentViewResult> UsercentricsConsentView::ShowLegalConsentManagement() {
    return ShowLayer(Layer::Second);
}

UsercentricsNativeProxyWrapper* UsercentricsConsentView::NativeProxy() {
    // The wrapper is made on first use and kept. The first registered class that can be created
    // wins; with none the result is null, and the next call searches again.
    if (!lazyNativeProxy_) {
        for (const engine::TypeInfo* type :
             ReflectionUtility::GetInheritingTypes<UsercentricsNativeProxyWrapper>()) {
            lazyNativeProxy_ = engine::Types::Create<UsercentricsNativeProxyWrapper>(type->fullName);
            if (lazyNativeProxy_) break;
        }
    }
    return lazyNativeProxy_.get();
}

engine::Task<ConsentViewResult> UsercentricsConsentView::ShowLayer(Layer layer) {
    const bool first = layer == Layer::First;
    Log::InfoFormat(first ? "{0}::Show" : "{0}::ShowConsentManagement", ViewName);
    // The view only watches the source, while the callback handed to the proxy owns it. The view
    // therefore counts as busy only while an unanswered request still exists; a completed or
    // released one does not block the next.
    if (auto pending = taskCompletionSource_.lock(); pending && !pending->GetTask().IsCompleted()) {
        Log::Error(
            first ? "UsercentricsConsentView is unable to show consent view, this instance is already busy "
                    "showing another view."
                  : "UsercentricsConsentView is unable to show consent management view, this instance is "
                    "already busy showing another view.");
        // The refused call ends as a success without consents, so the service has nothing to apply
        // and no failure to report, and the first request goes on waiting.
        return engine::Task<ConsentViewResult>::FromResult(ConsentViewResult(std::vector<Consent>{}));
    }

    auto source = std::make_shared<engine::TaskCompletionSource<ConsentViewResult>>();
    // Set before the platform is called, so that a second show started in the meantime finds this
    // request pending.
    taskCompletionSource_ = source;
    engine::Task<ConsentViewResult> task = source->GetTask();
    UsercentricsNativeProxyWrapper* proxy = NativeProxy();
    if (!proxy) {
        Log::ErrorFormat("{0} has no native proxy: no class derives from UsercentricsNativeProxyWrapper.",
                         ViewName);
        // The task is already complete when it is returned, so the awaiting service goes straight
        // on with the error.
        source->TrySetResult(ConsentViewResult(std::string("The consent platform is not available.")));
        return task;
    }
    // The callback completes the result when a reply comes; only the first completion counts.
    UsercentricsResultCallback complete = [source](const ConsentViewResult& result) {
        // The lambda holds the source by shared pointer and nothing of the view, so a reply that
        // arrives after the view was dropped still completes the request.
        source->TrySetResult(result);
    };
    try {
        if (first) {
            proxy->ShowFirstLayerIfNeeded(std::move(complete));
        } else {
            proxy->ShowSecondLayer(std::move(complete));
        }
    } catch (const std::exception& e) {
        // A platform that cannot be reached answers like one that failed: the consent service
        // reports the error and goes on with its other views.
        Log::ErrorFormat("{0}::{1} failed: {2}", ViewName, first ? "Show" : "ShowConsentManagement",
                         e.what());
        // The source is used directly because the callback may already have been moved into the
        // proxy. If a reply has completed the request before the exception, this has no effect.
        source->TrySetResult(ConsentViewResult(std::string(e.what())));
    }
    return task;
}

}  // namespace Mirelo
