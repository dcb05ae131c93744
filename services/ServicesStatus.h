#pragma once
// ServicesStatus: one line on the state of the game's ads, for the host's status line and
// anyone else who prints one: interstitials and rewarded videos shown in this run and the
// banner's state.
//
//   "ads: 2 interstitials, 1 rewarded, banner shown"
//
// Banner states: "off" (never asked for in this run), "loading" (asked for, not on screen yet),
// "shown", "behind an ad" (taken down while a full-screen ad shows), "hidden" (hidden by the
// game; it stays hidden for the run).

#include <string>

namespace Tavik::Ads {

struct ServicesStatus {
    static std::string BannerState();
    static std::string StatusText();
};

}  // namespace Tavik::Ads
