#pragma once
// The installed-app filter: an ad whose promoted app is installed on the device is never
// offered nor prefetched. LocalAdFilter asks the Android package manager for the app's launch
// intent; EditorAdFilter lets every ad pass.

#include <string>

#include "publisher/crosspromo/CrossPromoContracts.h"

namespace Mirelo::CrossPromo {

class LocalAdFilter : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs& args) override { return IsTargetAppNotInstalled(args); }
    std::string GetIosSchema(const AdFilterArgs&) override { return {}; }
    // Any failure of the bridge counts as "not installed".
    bool IsTargetAppNotInstalled(const AdFilterArgs& args) override;
};

class EditorAdFilter : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs&) override { return true; }
    std::string GetIosSchema(const AdFilterArgs&) override { return {}; }
    bool IsTargetAppNotInstalled(const AdFilterArgs&) override { return true; }
};

}  // namespace Mirelo::CrossPromo
