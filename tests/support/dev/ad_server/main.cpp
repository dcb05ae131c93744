// hole-adserver: the local cross-promotion ad server as a program of its own, for development
// runs on this machine (./run starts it beside the game).
//
//   hole-adserver [--port-file FILE] [--no-stdin]
//
// It listens on a free loopback port, prints "port <n>" on its first line (and writes the port
// to --port-file when given), and serves until it is asked to stop (SIGINT, SIGTERM) or, unless
// --no-stdin is given, its standard input closes.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "tests/support/AdServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    bool watchInput = true;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-stdin") {
            watchInput = false;
        } else if (arg == "--port-file" && i + 1 < argc) {
            portFile = argv[++i];
        } else {
            std::cerr << "usage: hole-adserver [--port-file FILE] [--no-stdin]\n";
            return 2;
        }
    }
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    engine::testing::AdServer server;
    std::cout << "port " << server.port() << std::endl;
    if (!portFile.empty()) {
        // Written whole under another name and renamed, so a reader never sees half a number.
        const std::string partial = portFile + ".part";
        std::ofstream(partial) << server.port() << '\n';
        std::rename(partial.c_str(), portFile.c_str());
    }
    while (!stopRequested) {
        if (watchInput) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (poll(&input, 1, 200) > 0) {
                char buffer[256];
                if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
            }
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    return 0;
}
