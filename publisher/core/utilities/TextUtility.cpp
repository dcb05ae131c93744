/*
 * Changes case, trims, truncates and inspects UTF-8 text one code point at a time. ToCase picks
 * the conversion: whole-text mappings go straight to the culture, while sentence and title case
 * find where sentences or words begin and ask the culture for those characters. Loops step by the
 * decoded length of each character, so multi-byte characters are not split. Undecodable bytes pass
 * as one-byte characters, except in the right-to-left test, which reports them as an error.
 */
#include "publisher/core/utilities/TextUtility.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "engine/text/Utf8.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {

namespace {


std::size_t CharLength(std::string_view s, std::size_t i) {
    std::uint32_t cp = 0;
    const std::size_t n = engine::DecodeUtf8(s, i, cp, engine::Utf8Check::Structural);
    // Never 0, so loops that step by this length always move on, even over malformed bytes.
    return n == 0 ? 1 : n;
}

// Sets length on both outcomes, because callers use it as their step whether or not a space was
// found.
bool IsSpaceAt(std::string_view s, std::size_t i, std::size_t& length) {
    std::uint32_t cp = 0;
    length = engine::DecodeUtf8(s, i, cp, engine::Utf8Check::Structural);
    if (length == 0) {
        length = 1;
        return false;
    }
    // Covers more than ASCII: the no-break space U+00A0 and the ideographic space U+3000 count,
    // while the zero-width space U+200B does not.
    return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

std::string Trim(std::string_view text) {
    std::size_t start = 0, length = 0;
    while (start < text.size() && IsSpaceAt(text, start, length)) start += length;
    // Scans forward, as UTF-8 is decoded, and moves end only past characters that are not spaces.
    // " a b  " gives start 1 and end 4, so "a b"; text of spaces alone leaves end at start and
    // gives an empty string.
    std::size_t end = start;
    for (std::size_t i = start; i < text.size(); i += length) {
        if (!IsSpaceAt(text, i, length)) end = i + length;
    }
    return std::string(text.substr(start, end - start));
}

// Right-to-left code points: the strong classes R and AL of the Hebrew, Arabic, Syriac, Thaana,
// NKo and neighbouring blocks, the right-to-left mark, their presentation forms, and the
// right-to-left scripts of the supplementary plane. Combining marks and the Arabic digits inside
// those blocks are of other classes and are left out.
bool IsRightToLeft(std::uint32_t cp) {
    // Of these direction controls only the mark U+200F counts; the embedding, override and isolate
    // controls do not.
    if (cp == 0x200F || cp == 0x202B || cp == 0x202E || cp == 0x2067) return cp == 0x200F;
    if (cp >= 0x0590 && cp <= 0x05FF) {
        // Below U+05D0 only four punctuation signs count; vowel points such as U+05B0 do not.
        return cp == 0x05BE || cp == 0x05C0 || cp == 0x05C3 || cp == 0x05C6 || cp >= 0x05D0;
    }
    if (cp >= 0x0600 && cp <= 0x08FF) {
        // Lists the exceptions, and what is left of the range counts: the letter U+0627 gives
        // true, the digit U+0661 false. The three code points spared in the U+0816 to U+082D run
        // are letters among marks.
        if (cp <= 0x0605 || (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x065F) ||
            (cp >= 0x0660 && cp <= 0x0669) || cp == 0x066B || cp == 0x066C || cp == 0x0670 ||
            (cp >= 0x06D6 && cp <= 0x06E4) || cp == 0x06E7 || cp == 0x06E8 || (cp >= 0x06EA && cp <= 0x06ED) ||
            (cp >= 0x06F0 && cp <= 0x06F9) || cp == 0x0711 || (cp >= 0x0730 && cp <= 0x074A) ||
            (cp >= 0x07A6 && cp <= 0x07B0) || (cp >= 0x07EB && cp <= 0x07F3) || cp == 0x060C ||
            (cp >= 0x0816 && cp <= 0x082D && cp != 0x081A && cp != 0x0824 && cp != 0x0828) ||
            (cp >= 0x0859 && cp <= 0x085B) || (cp >= 0x0898 && cp <= 0x089F) || (cp >= 0x08CA && cp <= 0x08FF)) {
            return false;
        }
        return true;
    }
    // Leaves out the combining point U+FB1E and the ornate parentheses U+FD3E and U+FD3F.
    if (cp >= 0xFB1D && cp <= 0xFDFF) return cp != 0xFB1E && !(cp >= 0xFD3E && cp <= 0xFD3F);
    if (cp >= 0xFE70 && cp <= 0xFEFE) return true;
    if (cp >= 0x10800 && cp <= 0x10B7F) return true;
    if (cp >= 0x10C00 && cp <= 0x10FFF) return true;
    if (cp >= 0x1E800 && cp <= 0x1EFFF) return true;
    return false;
}

// Leading spaces are copied unchanged, which keeps the gap after a full stop when ToSentenceCase
// passes " world". The first character is raised as a whole code point, not a byte.
std::string UpperFirstLowerRest(std::string_view part, const engine::Culture& culture) {
    std::size_t i = 0, length = 0;
    while (i < part.size() && IsSpaceAt(part, i, length)) i += length;
    std::string out(part.substr(0, i));
    if (i >= part.size()) return out;
    const std::size_t first = CharLength(part, i);
    out += culture.ToUpper(part.substr(i, first));
    out += culture.ToLower(part.substr(i + first));
    return out;
}

}  // namespace

std::string TextUtility::ToCase(std::string_view text, TextCaseFormat format, const engine::Culture& culture) {
    switch (format) {
        case TextCaseFormat::Raw: return std::string(text);
        case TextCaseFormat::UpperCase: return culture.ToUpper(text);
        case TextCaseFormat::LowerCase: return culture.ToLower(text);
        case TextCaseFormat::SentenceCase: return ToSentenceCase(text, ".", culture);
        case TextCaseFormat::TitleCase: return ToTitleCase(text, culture);
    }
    // Only a value outside the listed formats gets here. If Throw returns, the text comes back
    // unchanged.
    Exceptions::Throw(ArgumentOutOfRangeException("format", "Unsupported TextCaseFormat"));
    return std::string(text);
}

std::string TextUtility::ToSentenceCase(std::string_view text, std::string_view delimiter,
                                        const engine::Culture& culture) {
    if (text.empty()) return {};
    // An owned copy that the part views below point into, so it must outlive the loop.
    const std::string trimmed = Trim(text);
    if (delimiter.empty()) return UpperFirstLowerRest(trimmed, culture);
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = trimmed.find(delimiter, start);
        const std::string_view part = std::string_view(trimmed).substr(start, at == std::string::npos ? std::string::npos : at - start);
        // Parts of nothing but spaces are dropped, so "a..b" becomes "A.B".
        if (!Trim(part).empty()) parts.push_back(UpperFirstLowerRest(part, culture));
        if (at == std::string::npos) break;
        start = at + delimiter.size();
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += delimiter;
        out += parts[i];
    }
    // The empty part after a final delimiter was dropped above, so the delimiter is put back here.
    // "hello WORLD. foo BAR." gives the parts "Hello world" and " Foo bar", joined to "Hello
    // world. Foo bar" and closed with ".". A run at the end shrinks to one: "wait..." becomes
    // "Wait.".
    if (trimmed.size() >= delimiter.size() && trimmed.compare(trimmed.size() - delimiter.size(), delimiter.size(),
                                                              delimiter) == 0) {
        out += delimiter;
    }
    return out;
}

std::string TextUtility::ToTitleCase(std::string_view text, const engine::Culture& culture) {
    // Lowering everything first leaves only word starts to raise: "iPHONE x" becomes "Iphone X".
    const std::string lowered = culture.ToLower(text);
    std::string out;
    out.reserve(lowered.size());
    bool wordStart = true;
    for (std::size_t i = 0; i < lowered.size();) {
        const std::size_t length = CharLength(lowered, i);
        const std::string_view ch = std::string_view(lowered).substr(i, length);
        const auto b = static_cast<unsigned char>(ch[0]);
        // Any non-ASCII character counts as part of a word, so a no-break space does not begin a
        // new one. The apostrophe counts too, which keeps "don't" from becoming "Don'T".
        const bool letterOrDigit = b >= 0x80 || std::isalnum(b) || b == '\'';
        if (letterOrDigit && wordStart) {
            out += culture.ToUpper(ch);
        } else {
            out += ch;
        }
        wordStart = !letterOrDigit;
        i += length;
    }
    return out;
}

// The flag is ignored and no characters are reordered; only the case changes.
std::string TextUtility::GetNonWrappedVisualStringFromBdiString(std::string_view text, bool, TextCaseFormat caseFormat,
                                                                const engine::Culture& culture) {
    return ToCase(text, caseFormat, culture);
}

bool TextUtility::IsAnyCharacterRightToLeft(std::string_view text) {
    // Stops at the first right-to-left character, so malformed bytes after it go unnoticed.
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t cp = 0;
        const std::size_t length = engine::DecodeUtf8(text, i, cp, engine::Utf8Check::Structural);
        if (length == 0) {
            // Dumps the whole text, not just the failing spot: the bytes of "a" and 0xFF show as
            // "61 FF".
            std::string dump;
            char hex[4];
            for (unsigned char c : text) {
                if (!dump.empty()) dump += ' ';
                std::snprintf(hex, sizeof hex, "%02X", c);
                dump += hex;
            }
            Exceptions::Throw(ArgumentException("Exception in Right-To-Left text validation.\nOriginal string:\n" +
                                                std::string(text) + "\nHex string dump:\n" + dump +
                                                "\nInner exception:\nThe text is not valid UTF-8."));
            return false;
        }
        if (IsRightToLeft(cp)) return true;
        i += length;
    }
    return false;
}

std::string TextUtility::RemoveWhitespaces(std::string_view text) {
    std::string out;
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); i += length) {
        if (!IsSpaceAt(text, i, length)) out.append(text, i, length);
    }
    return out;
}

// Counts code points, not bytes or visible characters: "aéb" cut to 2 keeps three bytes when é is
// one code point, but a separate combining accent would use up a place of its own.
std::string TextUtility::Truncate(std::string_view text, int maxChars) {
    if (maxChars <= 0) return {};
    std::size_t i = 0;
    for (int n = 0; n < maxChars && i < text.size(); ++n) i += CharLength(text, i);
    return std::string(text.substr(0, i));
}

}  // namespace Mirelo
