// AdServer, section 3: the interactive icons and the more-games page. The queue query never
// answers icons (the connector asks for none), so a test waterfall source reads them here.

#include <nlohmann/json.hpp>

#include "tests/support/AdServer.h"
#include "tests/support/TestImages.h"

namespace engine::testing {

namespace {

const char* kMoreGamesPage =
    "<!DOCTYPE html><html><body><h1>More games</h1><ul id=\"apps\">$apps$</ul></body></html>";

// Numbers 11 to 13 here and 21 and 22 below stay clear of the catalogues' 1 to 9, since all of
// them share the /click/<n> and /imp/<n> addresses.
std::vector<AdServerApp> DefaultIcons() {
    return {
        {"com.vandrel.towerstack", "Tower Stack", 11, AdServerApp::Image::Png},
        {"com.vandrel.colorsort", "Color Sort", 12, AdServerApp::Image::Png},
        {"com.vandrel.parkingjam", "Parking Jam", 13, AdServerApp::Image::Png},
    };
}

std::vector<AdServerApp> DefaultMoreGamesApps() {
    return {
        {"com.vandrel.towerstack", "Tower Stack", 21, AdServerApp::Image::Png},
        {"com.vandrel.parkingjam", "Parking Jam", 22, AdServerApp::Image::Png},
    };
}

// A distinct colour per icon, so a test can tell which image it got.
SolidColour IconColour(int number) {
    // Icon 11 gives 150, 120, 145 and icon 12 gives 160, 120, 140. The first value fits a byte up
    // to number 21; at 22 it would be 260 and wrap to 4.
    return {static_cast<std::uint8_t>(40 + number * 10), 120, static_cast<std::uint8_t>(200 - number * 5)};
}

}  // namespace

// Both the route and the icon_url sent to clients come from here, so they cannot drift apart. A
// damaged icon keeps the .png ending.
std::string AdServer::IconPath(const AdServerApp& app) {
    return "/creatives/icon_" + std::to_string(app.number) + (app.image == AdServerApp::Image::Jpeg ? ".jpg" : ".png");
}

std::string AdServer::IconBytes(const AdServerApp& app) {
    switch (app.image) {
        case AdServerApp::Image::Png: return SolidPng(16, 16, IconColour(app.number));
        case AdServerApp::Image::Jpeg: return SolidJpeg(16, 16, IconColour(app.number));
        // Leaves the switch for the return below. The route still answers 200 with type image/png,
        // so the damage shows only when the image is decoded.
        case AdServerApp::Image::Damaged: break;
    }
    // A PNG signature followed by nothing a decoder can use.
    return std::string("\x89PNG\r\n\x1a\n", 8) + "damaged icon " + std::to_string(app.number);
}

void AdServer::AddIconAndMoreGamesRoutes() {
    // The body is built anew for each request, so a later SetIcons shows without registering this
    // route again.
    server_.Route("GET", "/api/icons", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(IconsBody(), "application/json");
    });
    server_.Route("GET", "/api/moregames", [this](const httplib::Request&, httplib::Response& response) {
        response.set_content(MoreGamesBody(), "application/json");
    });
    server_.Route("GET", "/moregames/page.html", [this](const httplib::Request&, httplib::Response& response) {
        std::string items;
        {
            std::lock_guard lock(mutex_);
            for (const auto& app : moreGamesApps_) items += "<li>" + app.appName + "</li>";
        }
        std::string page = kMoreGamesPage;
        // The 6 is the length of the mark. The mark has to stay in the page text: if find missed
        // it, replace would throw std::out_of_range.
        page.replace(page.find("$apps$"), 6, items);
        response.set_content(page, "text/html");
    });
    SetIcons(DefaultIcons());
    SetMoreGamesApps(DefaultMoreGamesApps());
}

// The image bytes are fixed when the route is added, unlike the lists, which are read per request.
// More-games apps have no icon and get only their tracking routes.
void AdServer::AddAppRoutes(const AdServerApp& app, bool withIcon) {
    if (withIcon) {
        const char* type = app.image == AdServerApp::Image::Jpeg ? "image/jpeg" : "image/png";
        server_.Route("GET", IconPath(app), LoopbackReply{200, IconBytes(app), type});
    }
    AddTrackingRoutes(app.number, app.appId);
}

// As with the catalogue, routes are only added: an icon no longer on offer can still be fetched
// and clicked.
void AdServer::SetIcons(std::vector<AdServerApp> icons) {
    {
        std::lock_guard lock(mutex_);
        icons_ = std::move(icons);
    }
    for (const auto& app : icons_) AddAppRoutes(app, true);
}

void AdServer::SetMoreGamesApps(std::vector<AdServerApp> apps) {
    {
        std::lock_guard lock(mutex_);
        moreGamesApps_ = std::move(apps);
    }
    for (const auto& app : moreGamesApps_) AddAppRoutes(app, false);
}

// The caller names the list by a member pointer instead of passing its contents, so the list is
// first read here, under the lock. One function thus serves both bodies.
nlohmann::ordered_json AdServer::AppsJson(const std::vector<AdServerApp> AdServer::*list, bool withIcon) const {
    std::vector<AdServerApp> apps;
    {
        std::lock_guard lock(mutex_);
        apps = this->*list;
    }
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const auto& app : apps) {
        const std::string n = std::to_string(app.number);
        // A brace list made up of pairs that start with text becomes a JSON object, not an array.
        nlohmann::ordered_json item{{"app_id", app.appId}, {"app_name", app.appName}};
        if (withIcon) item["icon_url"] = url(IconPath(app));
        item["click_url"] = url("/click/" + n);
        // Set for each app, as these have no switch to leave the impression address out.
        item["impression_url"] = url("/imp/" + n);
        json.push_back(std::move(item));
    }
    return json;
}

std::string AdServer::IconsBody() const {
    // With no icons on offer this gives {"icons":[]}, so the key is there in any case.
    return nlohmann::ordered_json{{"icons", AppsJson(&AdServer::icons_, true)}}.dump();
}

std::string AdServer::MoreGamesBody() const {
    return nlohmann::ordered_json{{"content_url", url("/moregames/page.html")},
                                  {"apps", AppsJson(&AdServer::moreGamesApps_, false)}}
        .dump();
}

}  // namespace engine::testing
