#pragma once
// Browser: opening an address in the system browser. The engine records every address it was
// asked to open and logs it; a platform layer with a real browser (a desktop window, a
// device) installs a handler that does the opening. Checking what may be opened is the
// caller's business: this only carries the request out.
//
// Main thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Browser {
public:
    using Handler = std::function<void(const std::string& url)>;

    // Records and logs the address, then hands it to the handler when one is installed.
    static void OpenURL(std::string_view url);

    // The platform's opener; an empty handler leaves opening to nobody (headless).
    static void SetHandler(Handler handler);

    // Every address opened since the start or the last clear, in order (for tests and the
    // autopilot's transcript).
    static const std::vector<std::string>& openedUrls();
    static void ClearOpenedUrls();
};

}  // namespace engine
