/*
 * Expands indexed placeholders in a composite format, appending straight to the caller's string.
 * AppendFormat makes one left-to-right pass: plain runs are copied, doubled braces become single
 * ones, and a placeholder is read as an index, an optional alignment and an optional specifier.
 * The chosen argument then writes itself through FormatArg::Append, and padding is worked out
 * afterwards from what it added. Syntax errors go through Malformed, which throws, so text
 * appended before that point stays in the output.
 */
#include "engine/text/Format.h"

#include <charconv>

namespace engine {

namespace {

// Both limits are exclusive: ReadNumber accepts 999999 and rejects 1000000.
constexpr int kMaxIndex = 1000000;
constexpr int kMaxAlignment = 1000000;

[[noreturn]] void Malformed(std::string_view format, std::size_t at, const char* why) {
    throw std::invalid_argument("Format: " + std::string(why) + " at position " + std::to_string(at) + " in \"" +
                                std::string(format) + "\"");
}

// Characters, not bytes, decide the padding: UTF-8 continuation bytes do not count.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // The mask keeps the top two bits, which are 10 only in a continuation byte: "é" is C3 A9,
        // and only C3 counts.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    }
    return count;
}

void SkipSpaces(std::string_view format, std::size_t& i) {
    while (i < format.size() && format[i] == ' ') ++i;
}

int ReadNumber(std::string_view format, std::size_t& i, int limit, const char* what) {
    const std::size_t start = i;
    long value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = value * 10 + (format[i] - '0');
        // Testing after each digit stops a long run of digits before `value` can overflow.
        if (value >= limit) Malformed(format, start, what);
        ++i;
    }
    // No digit at all, as in "{}" or "{,5}", gets the same message as a number that is too large.
    if (i == start) Malformed(format, start, what);
    return static_cast<int>(value);
}

}  // namespace

void FormatArg::Append(std::string& out, std::string_view format, const Culture& culture) const {
    switch (kind_) {
        case Kind::Number: AppendNumber(out, number_, format, culture); return;
        // Bool and text ignore the format, so {0:n0} on a string writes it unchanged.
        case Kind::Bool: out.append(BoolText(boolean_)); return;
        case Kind::Text: out.append(text_); return;
        case Kind::Object: write_(object_, format, out); return;
    }
}

void AppendFormat(std::string& out, const Culture& culture, std::string_view format, std::span<const FormatArg> args) {
    std::size_t i = 0;
    const std::size_t n = format.size();
    while (i < n) {
        const char c = format[i];
        if (c == '}') {
            if (i + 1 < n && format[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            Malformed(format, i, "a lone '}'");
        }
        if (c != '{') {
            // Copy the run of plain text up to the next brace at once.
            std::size_t next = format.find_first_of("{}", i);
            if (next == std::string_view::npos) next = n;
            out.append(format.substr(i, next - i));
            i = next;
            continue;
        }
        // Looking for a second brace before reading a placeholder makes "{{0}}" come out as the
        // text "{0}".
        if (i + 1 < n && format[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        const std::size_t open = i;
        ++i;
        SkipSpaces(format, i);
        const int index = ReadNumber(format, i, kMaxIndex, "a placeholder needs an index");
        SkipSpaces(format, i);
        int alignment = 0;
        if (i < n && format[i] == ',') {
            ++i;
            SkipSpaces(format, i);
            bool left = false;
            if (i < n && format[i] == '-') {
                left = true;
                ++i;
            }
            alignment = ReadNumber(format, i, kMaxAlignment, "an alignment needs a number");
            if (left) alignment = -alignment;
            SkipSpaces(format, i);
        }
        std::string_view itemFormat;
        if (i < n && format[i] == ':') {
            const std::size_t start = ++i;
            // The specifier ends at the first '}', so it cannot contain one, not even inside
            // quotes.
            while (i < n && format[i] != '}') {
                if (format[i] == '{') Malformed(format, i, "a '{' inside a format specifier");
                ++i;
            }
            itemFormat = format.substr(start, i - start);
        }
        if (i >= n || format[i] != '}') Malformed(format, open, "an unclosed placeholder");
        ++i;
        if (index >= static_cast<int>(args.size())) {
            Malformed(format, open, "a placeholder index past the arguments");
        }
        if (alignment == 0) {
            args[static_cast<std::size_t>(index)].Append(out, itemFormat, culture);
            continue;
        }
        // The argument writes directly into `out`; the old size marks where its text begins, for
        // counting and for inserting spaces in front.
        const std::size_t before = out.size();
        args[static_cast<std::size_t>(index)].Append(out, itemFormat, culture);
        const std::size_t written = CharacterCount(std::string_view(out).substr(before));
        const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
        // Text already as wide as the alignment is never cut.
        if (written < width) {
            if (alignment > 0) {
                out.insert(before, width - written, ' ');
            } else {
                out.append(width - written, ' ');
            }
        }
    }
}

}  // namespace engine
