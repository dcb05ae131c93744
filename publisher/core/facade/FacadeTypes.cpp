/*
 * Passes log text from engine events to the publisher's log and language changes to the
 * localization service, and registers the two component types with the engine.
 */
#include "publisher/core/facade/FacadeTypes.h"

#include "engine/types/Types.h"
#include "publisher/core/localization/ILocalizationService.h"
#include "publisher/core/logging/Log.h"
#include "publisher/core/services/Core.h"

ENGINE_REGISTER(Mirelo::LogEvents, engine::Component);
ENGINE_REGISTER(Mirelo::EventParameterComponent, engine::Component);

namespace Mirelo {

void LogEvents::Info(const std::string& text) { Log::Info(text); }
void LogEvents::Warning(const std::string& text) { Log::Warning(text); }
void LogEvents::Error(const std::string& text) { Log::Error(text); }

void LocalizationCommands::SetActiveLanguage(const std::string& language) {
    // Without the service the call does nothing and logs nothing.
    if (auto* localization = Core::GetService<Localization::ILocalizationService>()) {
        localization->SetActiveLanguage(language);
    }
}

}  // namespace Mirelo
