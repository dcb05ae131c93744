// Database reads: a stored text read back as each kind of value the type database holds
// (numbers, Booleans, JSON, records). A bad text is a DatabaseReadError, nothing else.
#include <string>

#include "framework/persistence/Database.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Progress {
    int level = 0;
    float best = 0;
    std::string name;
    std::vector<int> stars;
    void Fields(engine::FieldVisitor& v) {
        v("level", level);
        v("best", best);
        v("name", name);
        v("stars", stars);
    }
};

template <class T>
void Read(std::string_view text) {
    Tavik::Core::detail::TypedValue<T> value;
    try {
        value.FromText(text, "fuzz");
    } catch (const Tavik::Core::DatabaseReadError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string_view text = fuzz::Text(data, size);
    Read<bool>(text);
    Read<std::int32_t>(text);
    Read<float>(text);
    Read<double>(text);
    Read<std::string>(text);
    Read<engine::JsonNode>(text);
    Read<Tavik::Core::JsonObject>(text);
    Read<Tavik::Core::JsonArray>(text);
    Read<Progress>(text);
    return 0;
}
