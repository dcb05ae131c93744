/*
 * Binds the Java listener's method name to the C++ member, so that a native call runs the stored
 * callback; with an empty callback the event is dropped.
 */
#include "publisher/crosspromo/AndroidCallbackHandler.h"

namespace Mirelo::CrossPromo {

AndroidCallbackHandler::AndroidCallbackHandler(Callback callback)
    : engine::JavaProxy(InterfaceName), callback_(std::move(callback)) {
    Handle("OnAdEventReceived", [this](std::string adId, std::string eventId, std::string data) {
        OnAdEventReceived(adId, eventId, data);
    });
}

void AndroidCallbackHandler::OnAdEventReceived(const std::string& adId, const std::string& eventId,
                                               const std::string& data) {
    if (callback_) callback_(adId, eventId, data);
}

}  // namespace Mirelo::CrossPromo
