#pragma once
// The controllers of the units whose ad objects this program does not make (embedded square)
// keep their placement queues all the same, so the
// source feeds them, their creatives are prefetched and their availability is answered; and
// the more-games controller, which no source of this program feeds. The interactive-icons
// controller is InteractiveIconsController.h.

#include <string>
#include <vector>

#include "publisher/crosspromo/AdUnitControllerBase.h"

namespace Mirelo::CrossPromo {

class EmbeddedSquareController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
};

class MoreGamesController final : public IAdUnitController, public IMoreGamesController {
public:
    bool IsAvailable() const override { return false; }
    void Initialize() override {}
    void Deinitialize() override {}
    std::shared_ptr<IAd> GetAdForPlacement(const std::string&) override { return nullptr; }
    void SetWaterfallsData(std::vector<WaterfallEntry>&) override {}
    bool IsAdAvailableForPlacement(const std::string&) override { return false; }
    void AdvanceQueue(const std::string&) override {}
    void SetMoreGamesData(const std::string&, const std::vector<DisplayedAdInfo>&) override {}
};

}  // namespace Mirelo::CrossPromo
