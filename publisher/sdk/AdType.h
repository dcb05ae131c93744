#pragma once
// AdType: the kinds of ad the SDK reports on. Events carry the enumerator's name as text.

#include <cstdint>

namespace Vandrel::Lumbra {

enum class AdType : std::int32_t { interstitial = 0, rewarded = 1, banner = 2 };

inline const char* AdTypeName(AdType type) {
    switch (type) {
        case AdType::interstitial: return "interstitial";
        case AdType::rewarded: return "rewarded";
        case AdType::banner: return "banner";
    }
    return "unknown";
}

}  // namespace Vandrel::Lumbra
