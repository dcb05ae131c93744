// The `hole` executable: the game host with its command line (hole --help).
#include <csignal>
#include <exception>
#include <iostream>
#include <string_view>
#include <vector>

#include "app/Host.h"

namespace {

// Ctrl-C and a polite kill end the run after the current frame, so the store is saved.
extern "C" void OnStopSignal(int) { hole::Host::RequestStop(); }

}  // namespace

// In the sanitizer builds the leak checker reads this: the session bus client that SDL loads
// for a window keeps its connection data until the process ends. Nothing of the game's is
// listed.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

int main(int argc, char** argv) {
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The host checks what it is given before it starts; this is the last net, so that even a
    // fault of its own ends with a line instead of an abort.
    try {
        return hole::Host::Main(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "hole: stopped by an unexpected error: " << e.what() << "\n";
        return hole::Host::kExitFailure;
    }
}
