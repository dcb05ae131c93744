/*
 * Shortens secrets and rewrites URLs for the log. MaskUrl cuts a URL into scheme, authority, path,
 * query and fragment and appends each to the output by its own rule. IsIdLike picks the path
 * segments to hide, Mask shortens them, and AppendSafe replaces control characters in each piece
 * taken from the URL.
 */
#include "engine/log/Masking.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::string Mask(std::string_view secret) {
    if (secret.empty()) return {};
    // Four characters would be half or more of so short a text, so none are shown. Nine characters
    // are enough: "abcdefghi" gives "****fghi".
    if (secret.size() <= 8) return "****";
    return "****" + std::string(secret.substr(secret.size() - 4));
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A path segment that names one user, device, order or token rather than a place in the site.
bool IsIdLike(std::string_view segment) {
    if (segment.find('@') != std::string_view::npos) return true;
    // A file name is judged by its stem: "a1b2c3d4e5f6.json" is an identifier, "index.html" not.
    std::string_view stem = segment;
    // An extension is one to five letters or digits after the last dot, starting with a letter;
    // the 6 counts the dot too. It is cut off because its dot and letters would spoil the tests
    // below. In "1.2.3" the last part starts with a digit, so nothing is cut.
    if (const auto dot = stem.rfind('.'); dot != std::string_view::npos && dot > 0 && dot + 1 < stem.size() &&
                                          stem.size() - dot <= 6 && IsAlpha(stem[dot + 1]) &&
                                          std::all_of(stem.begin() + static_cast<std::ptrdiff_t>(dot) + 1, stem.end(),
                                                      [](char c) { return IsAlpha(c) || IsDigit(c); })) {
        stem = stem.substr(0, dot);
    }
    const auto digits = std::count_if(stem.begin(), stem.end(), IsDigit);
    const auto letters = std::count_if(stem.begin(), stem.end(), IsAlpha);
    // Without a digit a segment counts as words, however long it is.
    if (digits == 0) return false;
    // "2024" is masked, while "404" is short enough to stay.
    if (stem.size() >= 4 && static_cast<std::size_t>(digits) == stem.size()) return true;
    const bool hexRun = std::all_of(stem.begin(), stem.end(), [](char c) { return IsHex(c) || c == '-'; });
    // Dashes are allowed for UUIDs, which also catches a date such as "2024-01-15".
    if (stem.size() >= 8 && hexRun) return true;
    // What gets here without letters is digits and punctuation, such as "1.2.3", and stays
    // readable.
    if (letters == 0) return false;
    // From 16 characters on, letters with a digit are enough, whatever else is in between.
    // "oauth2_callback" has 15 and stays just below.
    if (stem.size() >= 16) return true;
    // A shorter run of nothing but letters and digits is a token ("ADID1234567890",
    // "xy12zq34") once it is long or mostly digits; words with a number ("chapter12",
    // "oauth2_callback") stay readable.
    const bool alnumOnly = static_cast<std::size_t>(digits + letters) == stem.size();
    // Mostly digits means at least a third: "xy12zq34" has 4 of 8 (12 >= 8) and is masked,
    // "chapter12" has 2 of 9 (6 < 9) and is not.
    return alnumOnly && (stem.size() >= 12 || (stem.size() >= 8 && digits * 3 >= static_cast<std::ptrdiff_t>(stem.size())));
}

void AppendSafe(std::string& out, std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Compared as unsigned, since a signed char would make UTF-8 bytes from 0x80 up negative
        // and turn them into '?'.
        out += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
}

void AppendMaskedPath(std::string& out, std::string_view path) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment = path.substr(start, slash == std::string_view::npos ? std::string_view::npos
                                                                                            : slash - start);
        if (IsIdLike(segment)) {
            // The whole segment is masked, not the stem, so "a1b2c3d4e5f6.json" becomes
            // "****json".
            AppendSafe(out, Mask(segment));
        } else {
            AppendSafe(out, segment);
        }
        // Tested after the segment is written, so the last one is not lost. Empty segments add
        // nothing, and doubled or trailing slashes come out unchanged.
        if (slash == std::string_view::npos) return;
        out += '/';
        start = slash + 1;
    }
}

void AppendMaskedQuery(std::string& out, std::string_view query) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t amp = query.find('&', start);
        const std::string_view pair = query.substr(start, amp == std::string_view::npos ? std::string_view::npos
                                                                                        : amp - start);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos) {
            // A bare word carries a value as much as a named one does.
            AppendSafe(out, Mask(pair));
        } else {
            // Only the first '=' separates name and value: in "t=ab=cd" all of "ab=cd" is masked.
            // An empty value stays empty.
            AppendSafe(out, pair.substr(0, equals + 1));
            AppendSafe(out, Mask(pair.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) return;
        out += '&';
        start = amp + 1;
    }
}

}  // namespace

std::string MaskUrl(std::string_view url) {
    std::string out;
    out.reserve(url.size() + 8);

    // The fragment is split off first, because a '?' after the '#' belongs to it and starts no
    // query.
    const std::size_t fragment = url.find('#');
    const std::string_view beforeFragment = url.substr(0, fragment);
    const std::size_t query = beforeFragment.find('?');
    std::string_view rest = beforeFragment.substr(0, query);

    // scheme ":" ["//" authority]
    const std::size_t colon = rest.find(':');
    // A scheme starts with a letter and has no '/', so the colon in "/a:b" is left to the path.
    // rest[0] is read only once colon > 0 shows that rest is not empty.
    const bool hasScheme = colon != std::string_view::npos && colon > 0 && IsAlpha(rest[0]) &&
                           std::all_of(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
                               return IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.';
                           });
    if (hasScheme) {
        AppendSafe(out, rest.substr(0, colon + 1));
        rest.remove_prefix(colon + 1);
        if (rest.starts_with("//")) {
            out += "//";
            rest.remove_prefix(2);
            const std::size_t authorityEnd = rest.find('/');
            std::string_view authority = rest.substr(0, authorityEnd);
            // The last '@' ends the user-info, so a password that itself contains '@' is hidden
            // whole.
            if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
                out += "****@";
                authority.remove_prefix(at + 1);
            }
            AppendSafe(out, authority);
            // The path keeps its leading slash, which AppendMaskedPath writes after an empty first
            // segment.
            rest = authorityEnd == std::string_view::npos ? std::string_view{} : rest.substr(authorityEnd);
        }
    }
    // After a scheme without "//", all that remains is handled as a path, so an '@' in it gets its
    // segment masked.
    AppendMaskedPath(out, rest);

    if (query != std::string_view::npos) {
        out += '?';
        AppendMaskedQuery(out, beforeFragment.substr(query + 1));
    }
    if (fragment != std::string_view::npos) {
        out += '#';
        AppendSafe(out, Mask(url.substr(fragment + 1)));
    }
    return out;
}

}  // namespace engine
