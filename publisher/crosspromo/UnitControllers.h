#pragma once
// The controllers of the units whose ad objects this program does not make (interactive icons)
// keep their placement queues all the same, so the source feeds them, their creatives are
// prefetched and their availability is answered. The embedded square's controller is in
// EmbeddedSquare.h, the more-games controller in MoreGames.h.

#include <string>
#include <vector>

#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/EmbeddedSquare.h"
#include "publisher/crosspromo/MoreGames.h"

namespace Mirelo::CrossPromo {

class InteractiveIconsController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::InteractiveIcon; }
};

}  // namespace Mirelo::CrossPromo
