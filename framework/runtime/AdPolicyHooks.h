#pragma once
// AdPolicyHooks: the rewarded-video requests that framework code (the purchase button) makes
// of the game's ad policy, which lives above the framework. The ad policy installs them when
// it binds its events; until then no video is available, a show answers false at once and a
// wait never calls back.

#include <functional>
#include <string>

#include "framework/data/AdVariant.h"

namespace engine {
class SceneObject;
}  // namespace engine

namespace Tavik::Core {

struct AdPolicyHooks {
    using IsRewardedAvailableFn = std::function<bool(Tavik::Ads::AdVariantReference& variant, const std::string& suffix)>;
    using ShowRewardedFn = std::function<void(Tavik::Ads::AdVariantReference& variant, std::function<void(bool)> callback,
                                              const std::string& suffix, std::function<void()> videoStartCallback)>;
    using FetchRVFn = std::function<void(engine::SceneObject* owner, Tavik::Ads::AdVariantReference& adVariant,
                                         std::function<void()> callback)>;

    static inline IsRewardedAvailableFn isRewardedAvailable;
    static inline ShowRewardedFn showRewarded;
    static inline FetchRVFn fetchRV;

    static bool IsRewardedAvailable(Tavik::Ads::AdVariantReference& variant, const std::string& suffix) {
        return isRewardedAvailable && isRewardedAvailable(variant, suffix);
    }
    static void ShowRewarded(Tavik::Ads::AdVariantReference& variant, std::function<void(bool)> callback,
                             const std::string& suffix, std::function<void()> videoStartCallback = nullptr) {
        if (showRewarded) {
            showRewarded(variant, std::move(callback), suffix, std::move(videoStartCallback));
            return;
        }
        if (callback) callback(false);
        if (videoStartCallback) videoStartCallback();
    }
    static void FetchRV(engine::SceneObject* owner, Tavik::Ads::AdVariantReference& adVariant, std::function<void()> callback) {
        if (fetchRV) fetchRV(owner, adVariant, std::move(callback));
    }
};

}  // namespace Tavik::Core
