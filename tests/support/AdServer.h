#pragma once
// AdServer: a local cross-promotion ad server on 127.0.0.1 for tests and for the development
// run (./run starts it as its own executable). It speaks what the game's ad-server connector
// expects:
//   POST /api/queue    the waterfalls of every unit, from a small catalogue of sample
//                      creatives, or a scripted sequence of answers
//   POST /api/event    display events, recorded, answered with scripted statuses
//   GET  /creatives/*  creative files (banner images, videos) and host pages
//   GET  /test/banner.html   the banner host page
//   GET  /click/<n>    click tracking: 302 to the promoted app's store page by default, or a
//                      scripted redirect (301/302 to web and store addresses, a foreign scheme,
//                      itself in a loop) or a plain answer, at once or after a scripted delay
//   GET  /imp/<n>      impression tracking, with scripted failures
//   GET  /api/icons    the interactive icons on offer (the queue never answers icons), their
//                      images at /creatives/icon_<n>.png or .jpg
//   GET  /api/moregames  the more-games page (/moregames/page.html) and the apps it lists
// Every request it received is recorded (the underlying LoopbackServer's record).
//
// Sections:
//   1. Catalogue
//   2. AdServer
//   3. Icons and more games (AdServerIcons.cpp)

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/LoopbackServer.h"

namespace engine::testing {

// ---- 1. Catalogue ---------------------------------------------------------------------------

struct AdServerCreative {
    std::string unit;  // "banner", "video", "interstitial", "rewarded"
    std::string appId;
    std::string appName;
    std::string appType = "game";
    bool withImpressionUrl = true;
    int number = 0;    // names its /click/<n>, /imp/<n> and creative files
};

// An app offered as an interactive icon or listed on the more-games page. `number` names its
// /click/<n> and /imp/<n> (and its icon file), and must differ from the catalogue's numbers.
struct AdServerApp {
    enum class Image { Png, Jpeg, Damaged };
    std::string appId;
    std::string appName;
    int number = 0;
    Image image = Image::Png;
};

// ---- 2. AdServer ----------------------------------------------------------------------------

class AdServer {
public:
    struct Answer {
        int status = 200;
        std::string body;  // for /api/queue: empty means the catalogue's waterfalls
    };

    // Serves the default catalogue: two apps per unit.
    AdServer();

    LoopbackServer& http() { return server_; }
    int port() const { return server_.port(); }
    std::string url(std::string_view path = "/") const { return server_.url(path); }

    // The catalogue's waterfalls as the queue answers them, for the app id asked for.
    std::string QueueBody(const std::string& appId) const;
    void SetCatalogue(std::vector<AdServerCreative> creatives);
    const std::vector<AdServerCreative>& catalogue() const { return catalogue_; }

    // Answers for the next queue queries, in order; once used up the catalogue answers.
    void ScriptQueue(std::vector<Answer> answers);
    // Statuses for the next display events, in order; once used up 200.
    void ScriptEvents(std::vector<int> statuses);
    // Statuses for the next requests of /imp/<n>, in order; once used up 200.
    void ScriptImpressions(int number, std::vector<int> statuses);
    // /click/<n> answers `status` with this Location (a redirect), or `status` alone when the
    // location is empty.
    void ScriptClick(int number, std::string location, int status = 302);

    // The store page the default click redirect names.
    static std::string StorePage(const std::string& appId);

    // ---- Embedded squares
    // The default catalogue with two more embedded-square ("video") creatives: Color Sort (8)
    // and Parking Jam (9), the last one without an impression address (its impression is a
    // display event).
    static std::vector<AdServerCreative> EmbeddedSquareCatalogue();
    // /click/<n> answers only after `delay` (the answer itself stays as scripted).
    void ScriptClickDelay(int number, std::chrono::milliseconds delay);

    std::vector<RecordedRequest> Requests(std::string_view path) const;

    // ---- 3. Icons and more games
    // The apps /api/icons offers; by default three, each with a PNG icon.
    void SetIcons(std::vector<AdServerApp> icons);
    const std::vector<AdServerApp>& icons() const { return icons_; }
    // The apps the more-games page lists; by default two.
    void SetMoreGamesApps(std::vector<AdServerApp> apps);
    const std::vector<AdServerApp>& moreGamesApps() const { return moreGamesApps_; }
    std::string IconsBody() const;
    std::string MoreGamesBody() const;
    // The icon image as the server answers it.
    static std::string IconBytes(const AdServerApp& app);
    static std::string IconPath(const AdServerApp& app);

private:
    void AddRoutes(const AdServerCreative& creative);
    void AddTrackingRoutes(int number, const std::string& appId);
    void AddIconAndMoreGamesRoutes();
    void AddAppRoutes(const AdServerApp& app, bool withIcon);
    nlohmann::ordered_json AppsJson(const std::vector<AdServerApp> AdServer::*list, bool withIcon) const;
    std::string ElementJson(const AdServerCreative& creative) const;

    mutable std::mutex mutex_;
    std::vector<AdServerCreative> catalogue_;
    std::deque<Answer> queueAnswers_;
    std::deque<int> eventStatuses_;
    std::map<int, std::deque<int>> impressionStatuses_;
    std::map<int, std::pair<std::string, int>> clickAnswers_;
    std::map<int, std::chrono::milliseconds> clickDelays_;
    std::vector<AdServerApp> icons_;
    std::vector<AdServerApp> moreGamesApps_;
    // Last, so that it stops answering (its handlers read everything above) before the rest goes.
    LoopbackServer server_;
};

}  // namespace engine::testing
