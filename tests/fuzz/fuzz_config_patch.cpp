// Remote configuration patches: a patch text read as the publisher reads it and merged into the
// packaged configuration (Config::Update), and the counter-patch worked out against it.
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "publisher/core/config/Config.h"
#include "publisher/core/config/ConfigTools.h"
#include "publisher/core/json/JsonText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The packaged configuration, read once.
const std::string& PackagedConfig() {
    static const std::string text = [] {
        std::ifstream in(std::string(HOLE_SOURCE_DIR) + "/assets/Core/config.json", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    auto patch = Mirelo::JsonParser::TryParse(fuzz::Text(data, size));
    if (!patch.ok() || !patch.value()) return 0;
    auto config = Mirelo::ConfigTools::LoadConfigFromText(PackagedConfig());
    if (!config.ok() || !config.value()) return 0;
    const auto& tree = config.value()->Tree();
    (void)Mirelo::ConfigTools::ThreeWayMerge(*patch.value(), tree.get(), tree.get());
    config.value()->Update(*patch.value());
    return 0;
}
