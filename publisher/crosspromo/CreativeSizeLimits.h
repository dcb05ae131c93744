#pragma once
// CreativeSizeLimits: the largest files a creative of a unit may need. Host pages and banner
// images take a few MiB at most and a video some tens; a download that grows past its bound
// fails and leaves nothing behind, so a server cannot fill the data folder through the files of
// its creatives. The cache as a whole keeps its own budget (the asset service).

#include <cstdint>

#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

struct CreativeSizeLimits {
    static constexpr std::int64_t HostPageBytes = 2LL * 1024 * 1024;
    static constexpr std::int64_t ImageBytes = 4LL * 1024 * 1024;
    static constexpr std::int64_t VideoBytes = 48LL * 1024 * 1024;

    std::int64_t hostBytes = HostPageBytes;
    std::int64_t contentBytes = VideoBytes;

    // Banners and icons show images; the other units play videos.
    static constexpr CreativeSizeLimits ForUnit(AdUnit unit) {
        switch (unit) {
            case AdUnit::Banner:
            case AdUnit::InteractiveIcon: return {HostPageBytes, ImageBytes};
            case AdUnit::EmbeddedSquare:
            case AdUnit::Interstitial:
            case AdUnit::Rewarded:
            case AdUnit::MoreGames: break;
        }
        return {HostPageBytes, VideoBytes};
    }
};

}  // namespace Mirelo::CrossPromo
