#include "engine/device/Browser.h"

#include <utility>

#include "engine/core/Guard.h"
#include "engine/log/Debug.h"
#include "engine/log/Masking.h"

namespace engine {

namespace {

struct BrowserState {
    Browser::Handler handler;
    std::vector<std::string> opened;
};

BrowserState& State() {
    static BrowserState state;
    return state;
}

}  // namespace

void Browser::OpenURL(std::string_view url) {
    BrowserState& state = State();
    state.opened.emplace_back(url);
    Debug::Log("Browser: opening " + MaskUrl(url));
    if (state.handler) {
        // A copy, so a handler that replaces itself does not destroy the function it runs in.
        Handler handler = state.handler;
        const std::string address(url);
        (void)Guard("Browser.OpenURL", [&] { handler(address); });
    }
}

void Browser::SetHandler(Handler handler) { State().handler = std::move(handler); }

const std::vector<std::string>& Browser::openedUrls() { return State().opened; }

void Browser::ClearOpenedUrls() { State().opened.clear(); }

}  // namespace engine
