// hole-adserver: the local cross-promotion ad server as a program of its own, for development
// runs on this machine (./run starts it beside the game). It listens on a free loopback port,
// prints "port <n>" on its first line, and serves until it is asked to stop (SIGINT, SIGTERM) or
// its standard input closes.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <thread>

#include <poll.h>
#include <unistd.h>

#include "tests/support/AdServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void OnStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    const bool watchInput = !(argc > 1 && std::string(argv[1]) == "--no-stdin");
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    engine::testing::AdServer server;
    std::cout << "port " << server.port() << std::endl;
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
