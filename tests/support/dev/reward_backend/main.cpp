// reward_backend_dev: a local stand-in for the game's reward backend, for runs on this machine.
// It is not the operator's server and pays nothing out: sats exist only in its own database.
//
//   reward_backend_dev [--database FILE] [--port-file FILE] [--require-captcha]
//
// It listens on a free port of 127.0.0.1, prints "reward-backend port <n>" on standard output
// (and writes the port to --port-file when given), and runs until SIGINT or SIGTERM.

#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "tests/support/RewardBackend.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    testsupport::RewardBackendOptions options;
    std::string portFile;
    bool requireCaptcha = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--database" && i + 1 < argc) {
            options.databaseFile = argv[++i];
        } else if (arg == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else if (arg == "--require-captcha") {
            requireCaptcha = true;
        } else {
            std::cerr << "usage: reward_backend_dev [--database FILE] [--port-file FILE] [--require-captcha]\n";
            return 2;
        }
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    try {
        testsupport::RewardBackend backend(options);
        backend.SetRequireCaptcha(requireCaptcha);
        if (!portFile.empty()) {
            const std::string temporary = portFile + ".tmp";
            std::ofstream(temporary) << backend.port() << "\n";
            std::rename(temporary.c_str(), portFile.c_str());
        }
        std::cout << "reward-backend port " << backend.port() << std::endl;
        while (stopRequested == 0) ::usleep(100 * 1000);
    } catch (const std::exception& e) {
        std::cerr << "reward_backend_dev: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
