// The `hole` executable: the game host with its command line (hole --help).
#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/Host.h"

namespace {

// Ctrl-C and a polite kill end the run after the current frame, so the store is saved.
extern "C" void OnStopSignal(int) { hole::Host::RequestStop(); }

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return hole::Host::Main(args, std::cout, std::cerr);
}
