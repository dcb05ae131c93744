#pragma once
// ILocalizationService: the localization service of the publisher's wider framework, which
// this program does not contain (Core finds no class for it). LocalizedText asks it for the
// translation of a key while it runs.

#include <string>

#include "publisher/core/services/CoreService.h"

namespace Mirelo::Localization {

class ILocalizationService : public virtual ICoreService {
public:
    virtual std::string Translate(const std::string& key) const = 0;
    virtual void SetActiveLanguage(const std::string& language) = 0;
};

}  // namespace Mirelo::Localization
