/*
 * Holds the advertising identifier and an active flag, each read and written under one mutex. The
 * outcome of an identifier lookup, or the lack of a consent service, ends in SetIdfa; the flag
 * changes only through SetActive.
 */
#include "publisher/crosspromo/QuentaIdentity.h"

#include "publisher/core/logging/Log.h"

namespace Mirelo::CrossPromo {

std::string QuentaIdentity::Idfa() const {
    std::lock_guard lock(mutex);
    return idfa;
}

void QuentaIdentity::SetIdfa(std::string value) {
    std::lock_guard lock(mutex);
    idfa = std::move(value);
}

bool QuentaIdentity::IsActive() const {
    std::lock_guard lock(mutex);
    return active;
}

void QuentaIdentity::SetActive(bool value) {
    std::lock_guard lock(mutex);
    active = value;
}

void QuentaIdentity::ApplyAdvertisingIdInfo(const AdvertisingIdInfo& info) {
    // Support is tested apart from the error text, so an unsupported platform logs at info level
    // even if it carries a message. Both failing branches overwrite an earlier identifier with the
    // zero one.
    if (info.IsSupported && info.ErrorMessage.empty()) {
        SetIdfa(info.Id);
    } else if (info.IsSupported) {
        Log::Error("[quenta] There was an error fetching advertising identifier " + info.ErrorMessage);
        SetIdfa(QuentaConfigNode::ZeroIdfa);
    } else {
        Log::Info("[quenta] This platform does not support advertising identifier.");
        SetIdfa(QuentaConfigNode::ZeroIdfa);
    }
}

void QuentaIdentity::UseZeroIdfaWithoutConsentService() {
    Log::Warning(
        "[quenta] Consent Service implementation is not available in project. App might be liable for using IDFA "
        "w/o consent.");
    SetIdfa(QuentaConfigNode::ZeroIdfa);
}

}  // namespace Mirelo::CrossPromo
