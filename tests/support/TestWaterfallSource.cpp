/*
 * Supplies the cross-promotion controllers with test ads from one feed shared by the whole
 * process. The feed is either built from the local ad server's JSON or filled by hand, then stored
 * with SetFeed. Storing it delivers nothing: icons go out on Initialize, the more-games data on
 * AttachMoreGamesController, and both on Deliver. So set the feed before those calls, or call
 * Deliver after changing it.
 */
#include "tests/support/TestWaterfallSource.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/types/Types.h"
#include "tests/support/AdServer.h"

ENGINE_REGISTER(Mirelo::CrossPromo::Testing::TestWaterfallSource, Mirelo::CrossPromo::IWaterfallsSource);

namespace Mirelo::CrossPromo::Testing {

namespace {

std::mutex& FeedMutex() {
    static std::mutex mutex;
    return mutex;
}

// Callers hold FeedMutex while they use the returned reference.
TestWaterfallFeed& FeedSlot() {
    static TestWaterfallFeed feed;
    return feed;
}

// The source initialized last, not owned; null once that source is deinitialized.
TestWaterfallSource* current = nullptr;

// Throws when the connection fails, the status is not 200 or the body is not valid JSON, so a
// broken server shows up here and not as an empty feed.
nlohmann::json GetJson(const engine::testing::AdServer& server, const char* path) {
    httplib::Client client("127.0.0.1", server.port());
    auto response = client.Get(path);
    if (!response || response->status != 200) {
        throw std::runtime_error(std::string("TestWaterfallFeed: the ad server did not answer ") + path);
    }
    return nlohmann::json::parse(response->body);
}

}  // namespace

WaterfallEntry TestWaterfallFeed::IconEntry(const std::string& appId, const std::string& appName,
                                            const std::string& iconUrl, const std::string& clickUrl,
                                            const std::string& impressionUrl) {
    WaterfallEntry entry;
    entry.internalId = appId;
    entry.bundleId = appId;
    entry.appStoreId = appId;
    entry.targetPlacement = "default";
    entry.displayName = appName;
    // The controllers take an entry's content asset from its "video" member, whatever it holds.
    entry.contentAssetsUrl = {{"video", iconUrl}};
    entry.creationId = iconUrl;
    entry.mediaType = "image";
    entry.impressionUrls = std::vector<std::string>{impressionUrl};
    entry.clickUrls = std::vector<std::string>{clickUrl};
    return entry;
}

DisplayedAdInfo TestWaterfallFeed::MoreGamesAdInfo(const std::string& appId, const std::string& appName,
                                                   const std::string& clickUrl, const std::string& impressionUrl) {
    DisplayedAdInfo info;
    info.placementIdentifier = "default";
    info.creationId = appId;
    info.promotedAppId = appId;
    info.promotedAppName = appName;
    info.clickTrackingUrls = std::vector<std::string>{clickUrl};
    info.impressionTrackingUrls = std::vector<std::string>{impressionUrl};
    info.promotedMediaType = "html";
    info.bundleId = appId;
    info.appStoreId = appId;
    return info;
}

// A missing member makes at() throw, so a half-filled feed is never returned. Entries keep the
// server's order.
TestWaterfallFeed TestWaterfallFeed::FromServer(const engine::testing::AdServer& server) {
    TestWaterfallFeed feed;
    const nlohmann::json icons = GetJson(server, "/api/icons");
    for (const auto& icon : icons.at("icons")) {
        feed.icons.push_back(IconEntry(icon.at("app_id"), icon.at("app_name"), icon.at("icon_url"),
                                       icon.at("click_url"), icon.at("impression_url")));
    }
    const nlohmann::json moreGames = GetJson(server, "/api/moregames");
    feed.moreGamesContentUrl = moreGames.at("content_url");
    for (const auto& app : moreGames.at("apps")) {
        feed.moreGamesAdInfos.push_back(
            MoreGamesAdInfo(app.at("app_id"), app.at("app_name"), app.at("click_url"), app.at("impression_url")));
    }
    return feed;
}

void TestWaterfallSource::SetFeed(TestWaterfallFeed feed) {
    std::lock_guard lock(FeedMutex());
    FeedSlot() = std::move(feed);
}

// Returns a copy, so a delivery works on a snapshot and the lock is released before a controller
// is called. A controller may therefore call SetFeed without deadlock.
TestWaterfallFeed TestWaterfallSource::Feed() {
    std::lock_guard lock(FeedMutex());
    return FeedSlot();
}

TestWaterfallSource* TestWaterfallSource::Current() { return current; }

TestWaterfallSource::~TestWaterfallSource() { Deinitialize(); }

void TestWaterfallSource::Initialize(ControllerFunction controllers) {
    controllers_ = std::move(controllers);
    current = this;
    DeliverIcons();
}

void TestWaterfallSource::Deinitialize() {
    controllers_ = nullptr;
    moreGames_ = nullptr;
    // A later source may have taken the slot: if A and then B are initialized, destroying A leaves
    // B current.
    if (current == this) current = nullptr;
}

engine::Task<std::shared_ptr<IAdSignature>> TestWaterfallSource::GetSkAdNetworkSignatureAsync(const std::string&,
                                                                                             AdUnit, std::uint16_t) {
    // The task is already complete and holds a null signature, so awaiting it does not wait.
    return engine::Task<std::shared_ptr<IAdSignature>>::FromResult(nullptr);
}

void TestWaterfallSource::AttachMoreGamesController(IMoreGamesController* controller) {
    moreGames_ = controller;
    DeliverMoreGames();
}

void TestWaterfallSource::Deliver() {
    DeliverIcons();
    DeliverMoreGames();
}

void TestWaterfallSource::DeliverIcons() {
    TestWaterfallFeed feed = Feed();
    IAdUnitController* controller = controllers_ ? controllers_(AdUnit::InteractiveIcon) : nullptr;
    // Without a controller or icons the call does nothing and the counter stays put, so
    // iconDeliveries_ counts only real handovers.
    if (!controller || feed.icons.empty()) return;
    controller->SetWaterfallsData(feed.icons);
    ++iconDeliveries_;
}

void TestWaterfallSource::DeliverMoreGames() {
    TestWaterfallFeed feed = Feed();
    // Only the content URL decides here: a feed with a URL but no ad infos is still delivered,
    // with an empty map.
    if (!moreGames_ || feed.moreGamesContentUrl.empty()) return;
    std::map<std::string, DisplayedAdInfo> byProductId;
    // emplace keeps the first info for an id, so two entries promoting the same app yield one map
    // entry, holding the earlier one's URLs.
    for (const DisplayedAdInfo& info : feed.moreGamesAdInfos) byProductId.emplace(info.promotedAppId, info);
    moreGames_->SetMoreGamesData(feed.moreGamesContentUrl, byProductId);
    ++moreGamesDeliveries_;
}

}  // namespace Mirelo::CrossPromo::Testing
