// The publisher's JSON reader (property trees): every input gives a tree or an error, and a
// tree written out reads back.
#include <cstdlib>

#include "publisher/core/json/JsonText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    auto parsed = Mirelo::JsonParser::TryParse(fuzz::Text(data, size));
    if (!parsed.ok() || !parsed.value()) return 0;
    const std::string text = Mirelo::JsonTextWriter::Write(*parsed.value());
    auto again = Mirelo::JsonParser::TryParse(text);
    if (!again.ok()) std::abort();
    return 0;
}
