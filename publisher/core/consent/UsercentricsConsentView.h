#pragma once
// The legal consent view over the consent-management platform. The platform's SDK and its
// dialogs live on the Java side behind the publisher's class
// "com.mirelo.privacy.usercentrics.CoreUsercentrics"; this view reaches it through a native
// proxy and answers with one Legal consent per outside service (by the platform's template id).
//
// Sections:
//   1. UsercentricsConfigNode ("usercentrics")
//   2. The platform's reply (UsercentricsConsentResult)
//   3. The native proxy: UsercentricsNativeProxyWrapper, its Android form and the Java listener
//   4. UsercentricsConsentView
//
// Threads. The Java side answers on a thread of its own; the listener hands every answer to
// the main thread before it reads or completes anything, so a view's result completes there.
//
// Lifetime. The Java side holds the listener while a request is under way, and the listener
// holds the pending result. Nothing the view owns holds either, so a view waiting inside a
// request never keeps itself alive: when the Java side lets go of the listener without an
// answer, the pending result is abandoned and whatever awaited it is dropped with it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/device/JavaBridge.h"
#include "engine/core/Task.h"
#include "publisher/core/config/ConfigNode.h"
#include "publisher/core/consent/Consent.h"
#include "publisher/core/json/JsonSerializer.h"

namespace Mirelo {

// ---- 1. Configuration ---------------------------------------------------------------------------

enum class UsercentricsPopupLayout : std::int32_t {
    Default = 0,
    Sheet = 1,
    BottomPopup = 2,
    CenterPopup = 3,
    Fullscreen = 4
};
enum class UsercentricsLoggerLevel : std::int32_t { None = 0, Error = 1, Warning = 2, Debug = 3 };

}  // namespace Mirelo

template <>
struct Mirelo::JsonEnumNames<Mirelo::UsercentricsPopupLayout> {
    static constexpr std::array<std::pair<Mirelo::UsercentricsPopupLayout, std::string_view>, 5> names{{
        {Mirelo::UsercentricsPopupLayout::Default, "Default"},
        {Mirelo::UsercentricsPopupLayout::Sheet, "Sheet"},
        {Mirelo::UsercentricsPopupLayout::BottomPopup, "BottomPopup"},
        {Mirelo::UsercentricsPopupLayout::CenterPopup, "CenterPopup"},
        {Mirelo::UsercentricsPopupLayout::Fullscreen, "Fullscreen"},
    }};
    static constexpr bool serializeAsString = false;
};
template <>
struct Mirelo::JsonEnumNames<Mirelo::UsercentricsLoggerLevel> {
    static constexpr std::array<std::pair<Mirelo::UsercentricsLoggerLevel, std::string_view>, 4> names{{
        {Mirelo::UsercentricsLoggerLevel::None, "None"},
        {Mirelo::UsercentricsLoggerLevel::Error, "Error"},
        {Mirelo::UsercentricsLoggerLevel::Warning, "Warning"},
        {Mirelo::UsercentricsLoggerLevel::Debug, "Debug"},
    }};
    static constexpr bool serializeAsString = false;
};

namespace Mirelo {

// How the platform's dialogs are shown. The settings and rule-set ids and the logger level
// belong to the Java side's own set-up; they are kept here so that one document describes
// the whole platform, but this side does not read them.
class UsercentricsConfigNode : public ConfigNode {
public:
    static constexpr const char* ConfigKey = "usercentrics";

    std::string settingsId;
    std::string ruleSetId;
    UsercentricsPopupLayout popupLayout = UsercentricsPopupLayout::Default;
    // Pauses the game while a dialog is shown.
    bool shouldPauseEngine = true;
    UsercentricsLoggerLevel loggerLevel = UsercentricsLoggerLevel::None;
    // Shows the first layer even when the platform holds an answer for every service.
    bool forcePopupDisplay = false;

    std::string Key() const override { return ConfigKey; }
    template <class V>
    void Fields(V& v) {
        v("settingsId", settingsId);
        v("ruleSetId", ruleSetId);
        v("popupLayout", popupLayout);
        v("shouldPauseEngine", shouldPauseEngine);
        v("loggerLevel", loggerLevel);
        v("forcePopupDisplay", forcePopupDisplay);
    }
};

// ---- 2. The platform's reply --------------------------------------------------------------------

// One outside service's answer: {"templateId": "...", "status": true}.
struct UsercentricsConsent {
    std::string templateId;
    bool status = false;

    template <class V>
    void Fields(V& v) {
        v("templateId", templateId);
        v("status", status);
    }
};

// The JSON text of "ResponseReceived": {"consents": [...], "shouldCollectConsent": bool}.
struct UsercentricsConsentResult {
    std::vector<UsercentricsConsent> consents;
    bool shouldCollectConsent = false;

    template <class V>
    void Fields(V& v) {
        v("consents", consents);
        v("shouldCollectConsent", shouldCollectConsent);
    }
};

// The view result of a reply: one Legal consent per entry, in order, Granted when the entry's
// status is true, else Denied.
ConsentViewResult ToConsentViewResult(const UsercentricsConsentResult& reply);

// ---- 3. The native proxy ------------------------------------------------------------------------

using UsercentricsResultCallback = std::function<void(const ConsentViewResult&)>;

// The platform layer under the view. The view uses the first registered class deriving from
// this one (by name order), made with no arguments.
class UsercentricsNativeProxyWrapper {
public:
    virtual ~UsercentricsNativeProxyWrapper() = default;
    // Asks the platform to show its first layer when consent must be collected; the callback
    // gets the answer (on the main thread). A failure to reach the platform is thrown.
    virtual void ShowFirstLayerIfNeeded(UsercentricsResultCallback callback) = 0;
    // Asks the platform to show its full settings page; as above.
    virtual void ShowSecondLayer(UsercentricsResultCallback callback) = 0;
};

class AndroidUsercentricsNativeProxy;

class AndroidUsercentricsNativeProxyWrapper final : public UsercentricsNativeProxyWrapper {
public:
    void ShowFirstLayerIfNeeded(UsercentricsResultCallback callback) override;
    void ShowSecondLayer(UsercentricsResultCallback callback) override;

private:
    // The wrapper's one listener. Only the Java side owns it (see Lifetime above); a new one
    // is made when the Java side has let go of the last.
    std::shared_ptr<AndroidUsercentricsNativeProxy> Proxy();
    std::weak_ptr<AndroidUsercentricsNativeProxy> proxy_;
};

// The Java listener, and the calls into the platform's Java class.
class AndroidUsercentricsNativeProxy final
    : public engine::JavaProxy,
      public std::enable_shared_from_this<AndroidUsercentricsNativeProxy> {
public:
    static constexpr const char* JavaProxyClassName = "com.mirelo.privacy.usercentrics.CoreUsercentrics";
    static constexpr const char* JavaListenerInterfaceName =
        "com.mirelo.privacy.usercentrics.engineproxy.EngineProxyListener";

    AndroidUsercentricsNativeProxy();

    // Each stores the callback (replacing the last show's) and calls the Java class; errors of
    // the Java call are thrown to the caller.
    void ShowFirstLayerIfNeeded(UsercentricsResultCallback callback);
    void ShowSecondLayer(UsercentricsResultCallback callback);

private:
    // What a reply handled later on the main thread needs: it outlives the listener object.
    struct State {
        std::mutex mutex;
        // The callback of the last show; kept after use, so a second answer to the same
        // request reaches it again (and finds the result completed).
        UsercentricsResultCallback showCallback;
        UsercentricsResultCallback Callback();
    };

    static void OnResponseReceived(State& state, const std::string& responseJsonString);
    static void OnResponseFailed(State& state, const std::string& errorMessage);

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// ---- 4. UsercentricsConsentView -----------------------------------------------------------------

// The consent service makes a new view for every request; one view shows one dialog at a time.
class UsercentricsConsentView final : public IConsentView {
public:
    ConsentType SupportedConsentTypes() const override { return ConsentType::Legal; }
    // The platform's first layer when it needs one, and the current answers. While this view
    // still waits for a dialog, completes at once with an empty result.
    engine::Task<ConsentViewResult> Show() override;
    // The platform's settings page; busy as above.
    engine::Task<ConsentViewResult> ShowLegalConsentManagement() override;

private:
    enum class Layer { First, Second };
    engine::Task<ConsentViewResult> ShowLayer(Layer layer);
    // Made on first use; null when no wrapper class is registered.
    UsercentricsNativeProxyWrapper* NativeProxy();

    std::unique_ptr<UsercentricsNativeProxyWrapper> lazyNativeProxy_;
    // The pending result of the dialog being shown. Held by the listener, not by the view.
    std::weak_ptr<engine::TaskCompletionSource<ConsentViewResult>> taskCompletionSource_;
};

}  // namespace Mirelo
