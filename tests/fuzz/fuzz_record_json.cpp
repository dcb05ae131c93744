// Records read from JSON text (engine::RecordJson::FromText) into a record of every field kind.
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/serialization/RecordJson.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

enum class Kind { Small, Large };

// The parameter is unnamed because only its type picks the overload. The array is static, so the
// returned span still points at live entries after the call.
[[maybe_unused]] std::span<const engine::EnumEntry> EnumNamesOf(Kind) {
    static constexpr engine::EnumEntry names[] = {{"Small", 0}, {"Large", 1}};
    return names;
}

struct Inner {
    std::string name;
    int count = 0;
    void Fields(engine::FieldVisitor& v) {
        v("name", name);
        v("count", count);
    }
};

// Scalars have initialisers so that a field the text does not set still has a defined value when
// the record is written out.
struct Everything {
    bool flag = false;
    int number = 0;
    std::int64_t big = 0;
    std::uint8_t byte = 0;
    float ratio = 0;
    double precise = 0;
    std::string text;
    Kind kind = Kind::Small;
    engine::Vector3 position;
    engine::Quaternion rotation;
    engine::Color tint;
    std::vector<int> numbers;
    std::vector<Inner> items;
    Inner inner;
    // A member left out of this list would not reach the visitor, and its kind would drop out of
    // the test.
    void Fields(engine::FieldVisitor& v) {
        v("flag", flag);
        v("number", number);
        v("big", big);
        v("byte", byte);
        v("ratio", ratio);
        v("precise", precise);
        v("text", text);
        v("kind", kind);
        v("position", position);
        v("rotation", rotation);
        v("tint", tint);
        v("numbers", numbers);
        v("items", items);
        v("inner", inner);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    Everything record;
    // The second read's result is discarded and the two records are not compared, so a refusal
    // there does not stop the run.
    if (engine::RecordJson::FromText(fuzz::Text(data, size), record).ok()) {
        Everything again;
        (void)engine::RecordJson::FromText(engine::RecordJson::ToText(record), again);
    }
    return 0;
}
