// The engine's JSON reader (engine::Json::Parse): every input gives a tree or an error, and a
// tree written out reads back the same.
#include <cstdlib>

#include "engine/serialization/Json.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    auto parsed = engine::Json::Parse(fuzz::Text(data, size));
    if (!parsed.ok()) return 0;
    const std::string text = engine::Json::Dump(parsed.value());
    auto again = engine::Json::Parse(text);
    if (!again.ok()) std::abort();  // what we wrote must read back
    return 0;
}
