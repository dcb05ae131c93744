/*
 * Answers the ad connector's requests from memory: the queue query returns waterfalls built from
 * the catalogue, and the addresses inside them lead back to file and tracking routes on this same
 * server. The constructor registers the fixed routes, then fills the lists, and filling a list
 * adds the routes of its entries. Scripts for the queue, events and impressions are used up one
 * entry per request, while a scripted click or delay stays until it is replaced. The mutex guards
 * lists and scripts, as requests can arrive while a test changes them.
 */
#include "tests/support/AdServer.h"

#include <nlohmann/json.hpp>

namespace engine::testing {

namespace {

// The marks between dollar signs, here and in the video page, are sent as they stand; this server
// fills in none of them.
const char* kBannerPage =
    "<!DOCTYPE html><html><body style=\"margin:0\"><img id=\"banner\" src=\"$asset_path_0$\" width=\"320\" "
    "height=\"50\"></body></html>";
const char* kVideoPage =
    "<!DOCTYPE html><html><body style=\"margin:0\"><video id=\"main_video\" src=\"$asset_path_0$\" autoplay "
    "playsinline></video><script>$video_pause$</script></body></html>";

// A few bytes that start as the file kinds they stand for.
std::string PngBytes(int number) {
    return std::string("\x89PNG\r\n\x1a\n", 8) + "sample banner " + std::to_string(number);
}
std::string Mp4Bytes(int number) {
    // The length is needed because the text starts with zero bytes: without it the string would
    // end at once and be empty. The literal is split so that the f of ftyp is not read as another
    // hex digit of \x18.
    return std::string("\0\0\0\x18" "ftypmp42", 12) + "sample video " + std::to_string(number);
}

// Numbers do not repeat across units, because click and impression addresses carry the number
// alone. The Parking Jam entries, 5 and 7, have no impression address.
std::vector<AdServerCreative> DefaultCatalogue() {
    return {
        {"banner", "com.vandrel.towerstack", "Tower Stack", "game", true, 1},
        {"banner", "com.vandrel.colorsort", "Color Sort", "game", true, 2},
        {"video", "com.vandrel.towerstack", "Tower Stack", "game", true, 3},
        {"interstitial", "com.vandrel.colorsort", "Color Sort", "game", true, 4},
        {"interstitial", "com.vandrel.parkingjam", "Parking Jam", "game", false, 5},
        {"rewarded", "com.vandrel.towerstack", "Tower Stack", "game", true, 6},
        {"rewarded", "com.vandrel.parkingjam", "Parking Jam", "game", false, 7},
    };
}

}  // namespace

AdServer::AdServer() {
    server_.Route("GET", "/test/banner.html", LoopbackReply{200, kBannerPage, "text/html"});
    server_.Route("GET", "/creatives/video.html", LoopbackReply{200, kVideoPage, "text/html"});
    server_.Route("POST", "/api/queue", [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        bool scripted = false;
        {
            // The lock covers only taking the answer: QueueBody below locks the same mutex, which
            // is not recursive, so holding it until then would deadlock. The answer is taken
            // before the body is checked, so a malformed request uses one up as well.
            std::lock_guard lock(mutex_);
            if (!queueAnswers_.empty()) {
                answer = queueAnswers_.front();
                queueAnswers_.pop_front();
                scripted = true;
            }
        }
        std::string appId;
        // With exceptions turned off, broken JSON gives a discarded value that is no object. It
        // then gets the 400, unless an answer was scripted, which is sent whatever the request
        // holds.
        auto parsed = nlohmann::json::parse(request.body, nullptr, false);
        if (parsed.is_object() && parsed.contains("app_id") && parsed["app_id"].is_string()) {
            appId = parsed["app_id"].get<std::string>();
        } else if (!scripted) {
            response.status = 400;
            response.set_content("{\"error\":\"app_id is required\"}", "application/json");
            return;
        }
        response.status = answer.status;
        // A 204 carries no body. For any other status an empty scripted body means the catalogue,
        // so a scripted 500 without text still sends the waterfalls.
        if (answer.status == 204) return;
        response.set_content(answer.body.empty() ? QueueBody(appId) : answer.body, "application/json");
    });
    server_.Route("POST", "/api/event", [this](const httplib::Request&, httplib::Response& response) {
        int status = 200;
        {
            std::lock_guard lock(mutex_);
            if (!eventStatuses_.empty()) {
                status = eventStatuses_.front();
                eventStatuses_.pop_front();
            }
        }
        response.status = status;
        response.set_content(status < 300 ? "{\"ok\":true}" : "{\"error\":\"refused\"}", "application/json");
    });
    SetCatalogue(DefaultCatalogue());
    AddIconAndMoreGamesRoutes();
}

std::string AdServer::StorePage(const std::string& appId) {
    return "https://play.google.com/store/apps/details?id=" + appId + "&hl=en";
}

// Adds routes for the new creatives and removes none, so the addresses of an earlier catalogue
// keep answering.
void AdServer::SetCatalogue(std::vector<AdServerCreative> creatives) {
    {
        std::lock_guard lock(mutex_);
        catalogue_ = std::move(creatives);
    }
    for (const auto& creative : catalogue_) AddRoutes(creative);
}

void AdServer::AddRoutes(const AdServerCreative& creative) {
    const int number = creative.number;
    const std::string n = std::to_string(number);
    // A banner gets two files with the same bytes. Each other unit gets one video named by number,
    // so interstitial 4 is served at /creatives/video_4.mp4, while the host page is shared.
    if (creative.unit == "banner") {
        server_.Route("GET", "/creatives/banner_" + n + ".png", LoopbackReply{200, PngBytes(number), "image/png"});
        server_.Route("GET", "/creatives/banner_" + n + "_wide.png", LoopbackReply{200, PngBytes(number), "image/png"});
    } else {
        server_.Route("GET", "/creatives/video_" + n + ".mp4", LoopbackReply{200, Mp4Bytes(number), "video/mp4"});
    }
    AddTrackingRoutes(number, creative.appId);
}

void AdServer::AddTrackingRoutes(int number, const std::string& appId) {
    const std::string n = std::to_string(number);
    // The number and the app id are captured by value because the handler outlives this call and
    // the creative or app it was given.
    server_.Route("GET", "/click/" + n, [this, number, appId](const httplib::Request&, httplib::Response& response) {
        std::pair<std::string, int> answer{StorePage(appId), 302};
        std::chrono::milliseconds delay{0};
        {
            // Answer and delay are copied out under the lock and the wait comes after it, so a
            // slow click does not hold up other requests or a test setting its next script.
            std::lock_guard lock(mutex_);
            if (auto found = clickAnswers_.find(number); found != clickAnswers_.end()) answer = found->second;
            if (auto found = clickDelays_.find(number); found != clickDelays_.end()) delay = found->second;
        }
        if (delay.count() > 0) server_.InterruptibleSleep(delay);
        response.status = answer.second;
        if (!answer.first.empty()) response.set_header("Location", answer.first);
    });
    server_.Route("GET", "/imp/" + n, [this, number](const httplib::Request&, httplib::Response& response) {
        int status = 200;
        {
            std::lock_guard lock(mutex_);
            // A number that was never scripted gets an empty queue here and so answers 200.
            auto& statuses = impressionStatuses_[number];
            if (!statuses.empty()) {
                status = statuses.front();
                statuses.pop_front();
            }
        }
        response.status = status;
        response.set_content(status < 300 ? "ok" : "failed", "text/plain");
    });
}

// The set of keys is the same for each creative, with empty text where there is no address:
// creative 5 has an impression_url of "". Only the names under assets depend on the unit: standard
// and ipad, video, or html and video.
std::string AdServer::ElementJson(const AdServerCreative& creative) const {
    const std::string n = std::to_string(creative.number);
    nlohmann::ordered_json element;
    element["app_id"] = creative.appId;
    element["app_store_product_page_id"] = "";
    element["alternative_click_url"] = "";
    element["app_name"] = creative.appName;
    element["click_url"] = url("/click/" + n);
    element["impression_url"] = creative.withImpressionUrl ? url("/imp/" + n) : std::string();
    element["app_type"] = creative.appType;
    if (creative.unit == "banner") {
        element["assets"] = {{"standard", url("/creatives/banner_" + n + ".png")},
                             {"ipad", url("/creatives/banner_" + n + "_wide.png")}};
    } else if (creative.unit == "video") {
        element["assets"] = {{"video", url("/creatives/video_" + n + ".mp4")}};
    } else {
        element["assets"] = {{"html", url("/creatives/video.html")}, {"video", url("/creatives/video_" + n + ".mp4")}};
    }
    return element.dump();
}

std::string AdServer::QueueBody(const std::string& appId) const {
    std::vector<AdServerCreative> creatives;
    {
        std::lock_guard lock(mutex_);
        // Works on a copy, so that the JSON is built without holding the lock.
        creatives = catalogue_;
    }
    nlohmann::ordered_json units = nlohmann::ordered_json::object();
    // The four units are created first, so one without creatives still appears, as an empty array.
    for (const char* unit : {"banner", "video", "interstitial", "rewarded"}) {
        units[unit] = nlohmann::ordered_json::array();
    }
    for (const auto& creative : creatives) {
        // A creative of an unknown unit is left out of the answer, though its routes exist.
        if (!units.contains(creative.unit)) continue;
        // The element arrives as text and is parsed again, as it would otherwise be added as one
        // quoted string. Creatives keep their catalogue order within a unit: rewarded lists 6,
        // then 7.
        units[creative.unit].push_back(nlohmann::ordered_json::parse(ElementJson(creative)));
    }
    nlohmann::ordered_json body;
    body["app"] = appId;
    body["ad_units"] = units;
    return body.dump();
}

void AdServer::ScriptQueue(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // Replaces what is left of an earlier script instead of adding to it, and an empty list
    // returns to the catalogue at once. Event and impression scripts work the same way.
    queueAnswers_.assign(answers.begin(), answers.end());
}

void AdServer::ScriptEvents(std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    eventStatuses_.assign(statuses.begin(), statuses.end());
}

void AdServer::ScriptImpressions(int number, std::vector<int> statuses) {
    std::lock_guard lock(mutex_);
    impressionStatuses_[number].assign(statuses.begin(), statuses.end());
}

void AdServer::ScriptClick(int number, std::string location, int status) {
    std::lock_guard lock(mutex_);
    clickAnswers_[number] = {std::move(location), status};
}

std::vector<AdServerCreative> AdServer::EmbeddedSquareCatalogue() {
    std::vector<AdServerCreative> creatives = DefaultCatalogue();
    // Added at the end, so the video waterfall runs 3, 8, 9 and the default creative stays first.
    creatives.push_back({"video", "com.vandrel.colorsort", "Color Sort", "game", true, 8});
    creatives.push_back({"video", "com.vandrel.parkingjam", "Parking Jam", "game", false, 9});
    return creatives;
}

void AdServer::ScriptClickDelay(int number, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    clickDelays_[number] = delay;
}

std::vector<RecordedRequest> AdServer::Requests(std::string_view path) const {
    std::vector<RecordedRequest> matching;
    for (auto& request : server_.Requests()) {
        // The whole path has to match: /click/1 does not bring in /click/11.
        if (request.path == path) matching.push_back(std::move(request));
    }
    return matching;
}

}  // namespace engine::testing
