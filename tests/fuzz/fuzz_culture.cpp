// Culture number and date parsing (engine/text): the first byte picks a culture, the rest is
// the text. Exact dates use the patterns code uses (a pattern is the programmer's, and an
// unsupported one is a programmer error).
#include <array>
#include <string_view>

#include "engine/text/Culture.h"
#include "engine/text/DateTimeText.h"
#include "engine/text/NumberText.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    if (size == 0) return 0;
    static constexpr std::array<std::string_view, 8> names = {"", "en-US", "de-DE", "fr-FR", "ru-RU", "ja-JP", "ar-SA", "tr-TR"};
    const engine::Culture* found = engine::Culture::Find(names[data[0] % names.size()]);
    const engine::Culture& culture = found ? *found : engine::Culture::Invariant();
    const std::string_view text = fuzz::Text(data + 1, size - 1);
    (void)engine::ParseDouble(text, culture);
    (void)engine::ParseFloat(text, culture);
    (void)engine::ParseInt(text, culture);
    (void)engine::ParseInt64(text, culture);
    (void)engine::ParseBool(text);
    (void)engine::ParseDateTime(text, culture);
    for (std::string_view pattern : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.fffffff", "dd.MM.yyyy", "M/d/yyyy"}) {
        (void)engine::ParseDateTimeExact(text, pattern, culture);
    }
    return 0;
}
