#pragma once
// BannerController: turns ready creatives of its placement queues into Banner objects and
// dispatches the native banner view's events to them by banner id.
//
// The native bridge delivers listener calls on the main thread, where GetAdForPlacement also
// runs; the map is guarded all the same, so a view that reports from its own thread cannot
// corrupt it.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "publisher/crosspromo/AdUnitControllerBase.h"
#include "publisher/crosspromo/Banner.h"

namespace Mirelo::CrossPromo {

class BannerController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;

    void Initialize() override;
    void Deinitialize() override;
    AdUnit SupportedAdUnit() const override { return AdUnit::Banner; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
    // Drops the entries whose banner content is an MP4 video (the list is changed in place).
    void SetWaterfallsData(std::vector<WaterfallEntry>& entries) override;

    // 320 by 50 once asked for.
    static engine::Vector2 GetSupportedBannerSize();
    // The listener's callback for every banner.
    static void HandleAdEvent(const std::string& adId, const std::string& eventId, const std::string& data);

    std::shared_ptr<Banner> FindBanner(const std::string& id) const;
    std::size_t BannerCount() const;

private:
    mutable std::mutex bannersMutex_;
    std::map<std::string, std::shared_ptr<Banner>> banners;
};

// "true" or "false" in any letter case with surrounding white space; none for anything else.
std::optional<bool> TryParseBooleanText(const std::string& text);
// The same with false for anything else.
bool ParseBooleanText(const std::string& text);
// The extension of an address's last path segment, from its last "." ("" when none).
std::string UrlFileExtension(const std::string& url);

}  // namespace Mirelo::CrossPromo
