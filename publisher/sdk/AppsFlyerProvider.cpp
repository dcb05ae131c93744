#include "publisher/sdk/AppsFlyerProvider.h"

#include "engine/types/Types.h"
#include "publisher/core/logging/Log.h"

ENGINE_REGISTER(Vandrel::Lumbra::AppsFlyerProvider, engine::Component);

namespace Vandrel::Lumbra {

using Mirelo::FilteredLogger::Log;

IAttributionBackend*& AppsFlyerProvider::Backend() {
    static IAttributionBackend* backend = nullptr;
    return backend;
}

void AppsFlyerProvider::Initialize() {
    if (!hasAttributionService()) Log::Info("AppsFlyerProvider :: Initialize :: no attribution service");
}

void AppsFlyerProvider::ReportConversionData(ConversionDataMap data) {
    conversionData_ = std::move(data);
    hasConversionData_ = true;
    ReceivedConversionData.Invoke();
}

void AppsFlyerProvider::ReportConversionDataFailed(const std::string& error) {
    Log::Warning("AppsFlyerProvider :: ConversionDataFailed :: " + error);
    hasConversionData_ = true;
    ReceivedConversionData.Invoke();
}

}  // namespace Vandrel::Lumbra
