#pragma once
// The facade's small types that nothing in this program calls: engine-event log targets, the
// store's and the state machine's callback types, waits on windows, the window service's
// label and dialog contents, commands that forward to the localization and data services,
// event-binding markers, and the obsolete module bases.
//
// Sections:
//   1. Log targets and callback types
//   2. Window waits and contents
//   3. Commands
//   4. Event-binding markers
//   5. Obsolete bases

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "publisher/core/services/CoreService.h"

namespace Mirelo {

// ---- 1. Log targets and callback types ------------------------------------------------------------

// A target for engine events: each passes its text to the publisher's log.
class LogEvents : public engine::Component {
public:
    void Info(const std::string& text);
    void Warning(const std::string& text);
    void Error(const std::string& text);
};

using StoreItemEventDelegate = std::function<void(const std::string& itemId)>;
using StoreItemCurrencyEventDelegate = std::function<void(const std::string& itemId, const std::string& currencyId)>;
using StoreCurrencyEventDelegate = std::function<void(const std::string& currencyId)>;
using StoreCurrencyChangedFromEventDelegate =
    std::function<void(const std::string& currencyId, double previousAmount, double amount)>;
using StateSwitchAction = std::function<void(const std::string& stateKey, bool withTransition)>;

// ---- 2. Window waits and contents -----------------------------------------------------------------

// Keep a routine waiting (co_await) until the window reports shown or hidden; a wait without a
// window to ask is over at once.
struct WaitForWindowShow {
    std::function<bool()> isShown;
    bool IsDone() const { return !isShown || isShown(); }
};
struct WaitForWindowHide {
    std::function<bool()> isHidden;
    bool IsDone() const { return !isHidden || isHidden(); }
};

struct LabelText {
    std::string text;
    bool isLocalizedStringKey = false;
};
struct LabelContent {
    LabelText label;
};
struct MessageDialogContent {
    LabelText title;
    LabelText message;
    std::vector<LabelText> buttons;
};

// ---- 3. Commands ----------------------------------------------------------------------------------

struct LocalizationCommands {
    // Forwards to the localization service when it runs.
    static void SetActiveLanguage(const std::string& language);
};
struct LocaleCommands {
    static void SetActiveLanguage(const std::string& language) { LocalizationCommands::SetActiveLanguage(language); }
};

struct SetPropertyParam {
    std::string propertyName;
    std::string value;
};
// Property setters for the data service, which this program lacks: they change nothing.
struct DataCommands {
    static void SetProperty(const SetPropertyParam& /*param*/) {}
};

// ---- 4. Event-binding markers ---------------------------------------------------------------------

class EventParameterComponent : public engine::Component {};
struct EventMethodAttribute {
    std::string name;
};

// ---- 5. Obsolete bases ----------------------------------------------------------------------------

class [[deprecated("CoreModule is obsolete. Use CoreService instead.")]] CoreModule : public CoreService {};
class [[deprecated("AsyncCoreModule is obsolete. Use AsyncCoreService instead.")]] AsyncCoreModule
    : public AsyncCoreService {};

}  // namespace Mirelo
