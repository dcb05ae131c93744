#include "platform/Masking.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

std::string Mask(std::string_view secret) {
    if (secret.empty()) return {};
    if (secret.size() <= 8) return "****";
    return "****" + std::string(secret.substr(secret.size() - 4));
}

namespace {

bool IsSensitiveParameter(std::string_view name) {
    static constexpr std::array<std::string_view, 12> kSensitive = {
        "token", "code", "secret", "key", "password", "verifier", "gaid", "idfa", "adid", "advertising_id",
        "advertisingid", "signature"};
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::any_of(kSensitive.begin(), kSensitive.end(),
                       [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

}  // namespace

std::string MaskUrl(std::string_view url) {
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos) return std::string(url);
    const std::size_t fragment = url.find('#', query);
    const std::string_view params = url.substr(query + 1, fragment == std::string_view::npos ? std::string_view::npos
                                                                                             : fragment - query - 1);
    std::string out(url.substr(0, query + 1));
    std::size_t start = 0;
    while (start <= params.size()) {
        std::size_t end = params.find('&', start);
        if (end == std::string_view::npos) end = params.size();
        const std::string_view pair = params.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        if (equals != std::string_view::npos && IsSensitiveParameter(pair.substr(0, equals))) {
            out += std::string(pair.substr(0, equals + 1)) + Mask(pair.substr(equals + 1));
        } else {
            out += pair;
        }
        if (end == params.size()) break;
        out += '&';
        start = end + 1;
    }
    if (fragment != std::string_view::npos) out += url.substr(fragment);
    return out;
}

}  // namespace platform
