// The advertising-identifier service.
//
// Sections:
//   1. AdvertisingIdService (the fetch, the cache)
//   2. AndroidAdvertisingIdService and its Java listener
//   3. AdvertisingIdentifierConsentView

#include "publisher/core/advertising/AdvertisingIdService.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/Guid.h"
#include "engine/types/Types.h"
#include "platform/Masking.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"
#include "publisher/core/services/ServiceDeclarations.h"
#include "publisher/core/utilities/Errors.h"

// Each registered type is followed by its direct bases as the header declares them, so a base list
// changed there has to be changed here as well.
ENGINE_REGISTER(Mirelo::IAdvertisingIdService, Mirelo::ICoreService);
ENGINE_REGISTER(Mirelo::AdvertisingIdService, Mirelo::CoreService, Mirelo::IAdvertisingIdService);
ENGINE_REGISTER(Mirelo::AndroidAdvertisingIdService, Mirelo::AdvertisingIdService);
ENGINE_REGISTER(Mirelo::AdvertisingIdentifierConsentView, Mirelo::IConsentView);

MIRELO_DECLARE_SERVICE(Mirelo::IAdvertisingIdService, Mirelo::ServiceDeclaration().IdentifyingType());

namespace Mirelo {

// A new node starts with a fresh random identifier, which stands until the editorAdvertisingId
// field is given another value.
AdvertisingIdConfigNode::AdvertisingIdConfigNode() : editorAdvertisingId(engine::Guid::NewGuid().ToString()) {}

// ---- AdvertisingIdService ----------------------------------------------------------------------

AdvertisingIdService::AdvertisingIdService() : receiver_(std::make_shared<Receiver>(this)) {}

AdvertisingIdService::~AdvertisingIdService() { receiver_->Detach(); }

bool AdvertisingIdService::Receiver::Deliver(const AdvertisingIdInfo& info) {
    // Held through the delivery, so that the service cannot go while it is being answered.
    std::lock_guard lock(mutex_);
    if (!service_) return false;
    service_->OnAdvertisingIdInfoReceived(info);
    return true;
}

// Takes the lock that Deliver holds, so it waits for a delivery running on another thread to end.
// Later deliveries find null and return false. The receiver can outlive the service for a moment,
// because a delivery in progress holds it through its own shared pointer.
void AdvertisingIdService::Receiver::Detach() {
    std::lock_guard lock(mutex_);
    service_ = nullptr;
}

engine::Task<AdvertisingIdInfo> AdvertisingIdService::GetAdvertisingIdInfoAsync() {
    Log::InfoFormat("{0}::GetAdvertisingIdInfo", ClassName());
    engine::Task<AdvertisingIdInfo> task;
    {
        std::lock_guard lock(mutex_);
        // A second request during a fetch gets the same task, so two callers cause one platform
        // call and both receive its answer.
        if (awaitingNativeResponse_ && taskCompletionSource_) return taskCompletionSource_->GetTask();
        awaitingNativeResponse_ = true;
        taskCompletionSource_.emplace();
        // The task is taken before the fetch starts: a platform that answers inside the call makes
        // TakePending empty taskCompletionSource_, and there would be nothing left to take it
        // from.
        task = taskCompletionSource_->GetTask();
    }
    // Called with the lock released, because mutex_ is not recursive and an answer or a failure
    // inside this call locks it again in TakePending.
    FetchAdvertisingIdInfo();
    return task;
}

ConsentStatus AdvertisingIdService::GetCachedConsentStatus() const {
    std::lock_guard lock(mutex_);
    // Unknown also remains after a failed first fetch, since that path completes the request
    // without storing anything. A failure after a stored answer leaves the old status standing.
    return cachedAdvertisingIdInfo_ ? cachedAdvertisingIdInfo_->ConsentStatus : ConsentStatus::Unknown;
}

std::optional<AdvertisingIdInfo> AdvertisingIdService::CachedAdvertisingIdInfo() const {
    std::lock_guard lock(mutex_);
    return cachedAdvertisingIdInfo_;
}

std::optional<engine::TaskCompletionSource<AdvertisingIdInfo>> AdvertisingIdService::TakePending() {
    std::lock_guard lock(mutex_);
    auto pending = std::move(taskCompletionSource_);
    // Moving from an optional leaves it engaged, so without this reset a second call would hand
    // out the emptied source as if a request were still waiting.
    taskCompletionSource_.reset();
    awaitingNativeResponse_ = false;
    return pending;
}

void AdvertisingIdService::OnAdvertisingIdInfoReceived(const AdvertisingIdInfo& info) {
    Log::InfoFormat("{0}::OnAdvertisingIdInfoReceived AdvertisingIdInfo.ConsentStatus: {1} AdvertisingIdInfo.Id: {2}",
                    ClassName(), ToString(info.ConsentStatus), platform::Mask(info.Id));
    bool changed = false;
    std::optional<engine::TaskCompletionSource<AdvertisingIdInfo>> pending;
    {
        std::lock_guard lock(mutex_);
        // An answer with the same status leaves the cached one as it was, identifier too.
        if (!cachedAdvertisingIdInfo_ || cachedAdvertisingIdInfo_->ConsentStatus != info.ConsentStatus) {
            cachedAdvertisingIdInfo_ = info;
            changed = true;
        }
    }
    // The cache is updated first and the pending result taken before the event goes out. A handler
    // therefore reads the new status, and one that asks again starts a new fetch instead of
    // joining the one just answered. The lock is free by then, as both calls need it.
    pending = TakePending();
    if (changed) consentStatusChanged_.Invoke(info.ConsentStatus);
    // The request gets this answer, not the cached one. A second answer to one fetch finds no
    // pending result and only updates the cache.
    if (pending) pending->TrySetResult(info);
}

// ---- AndroidAdvertisingIdService ---------------------------------------------------------------

void AndroidAdvertisingIdService::FetchAdvertisingIdInfo() {
    Log::InfoFormat("{0}::FetchAdvertisingIdInfo", ClassName());
    try {
        engine::JavaClass javaClass(NativeClassName);
        // The proxy keeps only a weak pointer to the receiver, so a listener still held on the
        // Java side does not keep the receiver alive.
        javaClass.CallStatic<void>("fetchAdvertisingIdInfo",
                                   std::make_shared<AndroidAdvertisingIdNativeProxy>(receiver()));
        javaClass.Dispose();
    } catch (const std::exception& e) {
        // Without the platform class no answer would ever come: the request is answered at
        // once as unsupported, so that nobody waits for ever.
        Log::ErrorFormat("{0}::FetchAdvertisingIdInfo failed: {1}", ClassName(), e.what());
        AdvertisingIdInfo info;
        info.IsSupported = false;
        info.ErrorMessage = e.what();
        // This answer bypasses the cache and the event: its status is Unknown, and a Granted
        // stored earlier stays. If the platform answered before the exception was thrown, nothing
        // is pending and this answer is dropped.
        if (auto pending = TakePending()) pending->TrySetResult(info);
    }
}

AndroidAdvertisingIdNativeProxy::AndroidAdvertisingIdNativeProxy(std::weak_ptr<AdvertisingIdService::Receiver> receiver)
    : engine::JavaProxy(NativeListenerInterfaceName), receiver_(std::move(receiver)) {
    Handle("AdvertisingIdInfoReceived", [this](bool limited, std::string id, std::string errorMessage) {
        AdvertisingIdInfoReceived(limited, id, errorMessage);
    });
}

void AndroidAdvertisingIdNativeProxy::AdvertisingIdInfoReceived(bool isLimitAdTrackingEnabled, const std::string& id,
                                                                const std::string& errorMessage) {
    Log::InfoFormat("{0}::AdvertisingIdInfoReceived isLimitAdTrackingEnabled: {1} id: {2} errorMessage: {3}",
                    "AndroidAdvertisingIdNativeProxy", isLimitAdTrackingEnabled, platform::Mask(id), errorMessage);
    // The answer goes to the service that asked, while it lives. Looking the service up
    // through the core here would read the core's lists from the platform's thread.
    auto receiver = receiver_.lock();
    if (!receiver) return;
    AdvertisingIdInfo info;
    // An answer from Java counts as supported even when it carries an error text, which is only
    // passed along; the limit flag alone decides the status.
    info.IsSupported = true;
    info.ConsentStatus = isLimitAdTrackingEnabled ? ConsentStatus::Denied : ConsentStatus::Granted;
    info.Id = id;
    info.ErrorMessage = errorMessage;
    receiver->Deliver(info);
}

// ---- AdvertisingIdentifierConsentView ----------------------------------------------------------

engine::Task<ConsentViewResult> AdvertisingIdentifierConsentView::Show() {
    IAdvertisingIdService* service = Core::GetService<IAdvertisingIdService>();
    if (!service) throw InvalidOperationException("No advertising id service is running.");
    // Joins a fetch that is already running. A failed platform call still gives an ordinary
    // answer, so the result then holds one consent with status Unknown instead of an exception.
    const AdvertisingIdInfo info = co_await service->GetAdvertisingIdInfoAsync();
    co_return ConsentViewResult(std::vector<Consent>{Consent(ConsentType::AdvertisingIdentifier, info.ConsentStatus)});
}

engine::Task<ConsentViewResult> AdvertisingIdentifierConsentView::ShowLegalConsentManagement() {
    // The task is returned already failed, so the caller meets the exception when awaiting it and
    // not at this call.
    return engine::Task<ConsentViewResult>::FromException(
        std::make_exception_ptr(NotSupportedException("The method or operation is not implemented.")));
}

}  // namespace Mirelo
