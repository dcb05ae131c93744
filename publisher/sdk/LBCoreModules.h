#pragma once
// LBCoreModules: the publisher modules this build holds, each with its version text
// ("x.y.z.w/beta"), followed by the application's "Bundle Version", "Product Name" and
// "Application Identifier". The facade writes every entry, in this order, as a crash-report
// key; the attribution provider reads module versions by name.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vandrel::Lumbra {

struct LBCoreModules {
    using Entry = std::pair<std::string, std::string>;

    // Module names the attribution provider's "cp" reads.
    static constexpr const char* CrossPromoDecoratorModule = "com.mirelo.crosspromo.decorator";
    static constexpr const char* CrossPromoConnectorModule = "com.mirelo.crosspromo.quenta-connector";

    // The whole table in order (made once, on first use).
    static const std::vector<Entry>& Modules();
    // The value stored for a name; "" when the name is not in the table.
    static std::string Find(std::string_view name);
    // A module's version: its value before the first "/" ("1.2.3.4/beta" gives "1.2.3.4"); ""
    // when the module is not in the table.
    static std::string ModuleVersion(std::string_view name);
};

}  // namespace Vandrel::Lumbra
