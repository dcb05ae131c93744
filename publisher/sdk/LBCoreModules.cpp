/*
 * Holds a fixed table of module names and version texts and answers lookups in it. The table is
 * built once, on the first call to Modules(), and later calls share it. Find searches it from the
 * start, and ModuleVersion cuts the text that Find returns. Nothing changes the table after it is
 * built.
 */
#include "publisher/sdk/LBCoreModules.h"

#include "publisher/core/metadata/ApplicationMetadataService.h"

namespace Vandrel::Lumbra {

namespace {

constexpr const char* BundleVersion = "1.0.0";
constexpr const char* ProductName = "Hole";

// The modules keep the order written here and the three application entries come last. Readers
// that walk the whole table see this order, so a new module belongs inside the list, before the
// appended entries.
std::vector<LBCoreModules::Entry> MakeModules() {
    std::vector<LBCoreModules::Entry> modules = {
        {"com.mirelo.core", "3.4.1.0/beta"},
        {"com.mirelo.core.facade", "3.4.1.0/beta"},
        {"com.mirelo.core.componenthost", "1.2.0.3/beta"},
        {"com.mirelo.core.nativeutils", "1.1.4.0/beta"},
        {"com.mirelo.core.loggerconfigurator", "1.3.0.1/beta"},
        {"com.mirelo.core.jsonserializer", "2.0.2.0/beta"},
        {"com.mirelo.core.assets", "1.6.0.2/beta"},
        {"com.mirelo.interfaces.consent", "1.2.0.0/beta"},
        {"com.mirelo.interfaces.attribution", "1.1.2.0/beta"},
        {"com.mirelo.interfaces.analytics", "1.4.0.0/beta"},
        {"com.mirelo.interfaces.data", "1.0.3.0/beta"},
        {"com.mirelo.interfaces.inapppurchases", "1.2.1.0/beta"},
        {"com.mirelo.interfaces.plugins", "1.0.1.0/beta"},
        {"com.mirelo.interfaces.applicationmetadata", "1.0.2.0/beta"},
        {"com.mirelo.consent", "2.3.0.1/beta"},
        {"com.mirelo.advertisingid", "1.2.2.0/beta"},
        {"com.mirelo.applicationmetadata", "1.1.0.0/beta"},
        {"com.mirelo.firebase.remoteconfig", "2.1.3.0/beta"},
        {"com.mirelo.firebase.crashlytics", "2.0.4.0/beta"},
        {"com.mirelo.firebase.analytics", "2.2.0.1/beta"},
        {"com.mirelo.firebase.core", "2.2.0.0/beta"},
        {"com.mirelo.facebook", "1.5.1.0/beta"},
        {"com.mirelo.appsflyer", "1.8.0.2/beta"},
        {"com.mirelo.privacy.usercentrics", "1.3.2.0/beta"},
        {LBCoreModules::CrossPromoDecoratorModule, "4.2.0.1/beta"},
        {LBCoreModules::CrossPromoConnectorModule, "4.2.0.0/beta"},
        {"com.mirelo.store.googleplay", "1.0.4.0/beta"},
        {"com.mirelo.store.amazon", "1.0.1.0/beta"},
        {"com.mirelo.store.huawei", "1.0.0.2/beta"},
        {"com.mirelo.store.samsung", "1.0.0.1/beta"},
        {"com.mirelo.buildtools", "1.7.2.0/beta"},
        {"com.mirelo.buildtools.android", "1.7.2.0/beta"},
        {"com.mirelo.buildtools.ios", "1.7.1.0/beta"},
        {"com.mirelo.builddefines", "1.0.5.0/beta"},
        {"com.mirelo.dependencymanagement", "1.1.0.3/beta"},
        {"com.mirelo.dependencymanagement.android", "1.1.0.1/beta"},
        {"com.mirelo.dependencymanagement.ios", "1.1.0.0/beta"},
    };
    modules.emplace_back("Bundle Version", BundleVersion);
    modules.emplace_back("Product Name", ProductName);
    modules.emplace_back("Application Identifier", Mirelo::ApplicationMetadataService::DefaultApplicationIdentifier);
    return modules;
}

}  // namespace

const std::vector<LBCoreModules::Entry>& LBCoreModules::Modules() {
    // A function-local static is initialised once even when several threads call at the same time,
    // and the returned reference stays valid for later callers.
    static const std::vector<Entry> modules = MakeModules();
    return modules;
}

// A linear search that compares whole names, case included. If a name were listed twice, the first
// entry would win.
std::string LBCoreModules::Find(std::string_view name) {
    for (const Entry& entry : Modules()) {
        if (entry.first == name) return entry.second;
    }
    return {};
}

std::string LBCoreModules::ModuleVersion(std::string_view name) {
    const std::string value = Find(name);
    return value.substr(0, value.find('/'));
}

}  // namespace Vandrel::Lumbra
