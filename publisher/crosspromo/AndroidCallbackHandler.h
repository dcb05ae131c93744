#pragma once
// AndroidCallbackHandler: the listener through which the native cross-promotion views call back
// (the Java interface com.vandrel.crosspromotion.WebViewAdEventListener). Its one method,
// OnAdEventReceived(adId, eventId, data), goes unchanged to the callback given at construction,
// on the thread that delivered it.

#include <functional>
#include <string>

#include "engine/device/JavaBridge.h"

namespace Mirelo::CrossPromo {

class AndroidCallbackHandler : public engine::JavaProxy {
public:
    static constexpr const char* InterfaceName = "com.vandrel.crosspromotion.WebViewAdEventListener";
    using Callback = std::function<void(const std::string& adId, const std::string& eventId, const std::string& data)>;

    explicit AndroidCallbackHandler(Callback callback);

    void OnAdEventReceived(const std::string& adId, const std::string& eventId, const std::string& data);

private:
    Callback callback_;
};

}  // namespace Mirelo::CrossPromo
