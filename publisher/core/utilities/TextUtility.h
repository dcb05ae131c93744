#pragma once
// Text helpers: case formats, right-to-left detection, white space and truncation. Texts are
// UTF-8; "characters" are code points.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/text/Culture.h"

namespace Mirelo {

enum class TextCaseFormat : std::int32_t { Raw = 0, UpperCase = 1, LowerCase = 2, SentenceCase = 3, TitleCase = 4 };

class TextUtility {
public:
    // An unknown format goes through the error policy ("Unsupported TextCaseFormat") and leaves
    // the text as it is.
    static std::string ToCase(std::string_view text, TextCaseFormat format,
                              const engine::Culture& culture = engine::Culture::Current());
    // Trims the text and, in every part between delimiters, upper-cases the first character
    // after the leading white space and lower-cases the rest; parts of white space vanish.
    static std::string ToSentenceCase(std::string_view text, std::string_view delimiter = ".",
                                      const engine::Culture& culture = engine::Culture::Current());
    // Every word starts upper-case, the rest of the text is lower-case.
    static std::string ToTitleCase(std::string_view text, const engine::Culture& culture = engine::Culture::Current());
    // Only applies the case format: the text is not reordered for display.
    static std::string GetNonWrappedVisualStringFromBdiString(std::string_view text, bool rightToLeft,
                                                              TextCaseFormat caseFormat,
                                                              const engine::Culture& culture = engine::Culture::Current());
    // True when any character is of a right-to-left script (bidirectional class R or AL).
    // Text that is not UTF-8 is reported through the error policy and gives false.
    static bool IsAnyCharacterRightToLeft(std::string_view text);
    static std::string RemoveWhitespaces(std::string_view text);
    // The first maxChars characters when the text is longer.
    static std::string Truncate(std::string_view text, int maxChars);
};

}  // namespace Mirelo
