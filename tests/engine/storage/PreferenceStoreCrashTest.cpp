// The preference store's durability under SIGKILL: a child process writes frame after frame and
// reports each completed frame through a pipe; the parent kills it at seeded random moments and
// checks that the file holds one whole frame, never a mix, and no less than the last reported.

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/storage/PreferenceStore.h"
#include "tests/support/ChildProcess.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 50;

std::string KeyName(int index) { return "frame.key" + std::to_string(index); }
std::string FrameText(std::int32_t frame) { return "frame number " + std::to_string(frame); }

// The child: continues from the frame on file, sets every key to the next frame number,
// flushes, and only then reports the frame as completed. Runs until it is killed.
int WriteFramesUntilKilled(const fs::path& file, int reportFd) {
    auto opened = PreferenceStore::Open(file);
    if (!opened.ok()) return 2;
    PreferenceStore& store = **opened;
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i) keys.push_back(KeyName(i));

    std::int32_t frame = store.GetInt(keys[0], 0);
    for (;;) {
        ++frame;
        for (const std::string& key : keys) store.SetInt(key, frame);
        store.SetString("frame.text", FrameText(frame));
        if (!store.FlushFrame()) continue;
        // A write of four bytes to a pipe is atomic: the parent sees whole numbers only.
        if (write(reportFd, &frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) return 3;
    }
}

// Reads the child's reports until `deadline` (or, with no deadline, until the pipe closes) and
// keeps the last one.
void ReadReports(int fd, std::int32_t& lastReported,
                 std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max()) {
    std::int32_t buffer[1024];
    std::size_t carried = 0;  // bytes of a partial number from the previous read
    for (;;) {
        int timeoutMs = -1;
        if (deadline != std::chrono::steady_clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            timeoutMs = static_cast<int>(left.count());
        }
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, timeoutMs) <= 0) {
            if (timeoutMs >= 0) continue;  // time left is checked again above
            return;
        }
        char* bytes = reinterpret_cast<char*>(buffer);
        const ssize_t got = read(fd, bytes + carried, sizeof buffer - carried);
        if (got <= 0) return;  // the child is gone and the pipe is drained
        const std::size_t total = carried + static_cast<std::size_t>(got);
        const std::size_t whole = total / sizeof(std::int32_t);
        if (whole > 0) lastReported = buffer[whole - 1];
        carried = total % sizeof(std::int32_t);
        std::memmove(bytes, bytes + whole * sizeof(std::int32_t), carried);
    }
}

TEST(PreferenceStoreCrashTest, AKilledWriterLeavesOneWholeFrameNoOlderThanTheLastCompleted) {
    const fs::path dir = fs::temp_directory_path() / ("hole-prefs-crash-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.db";
    struct RemoveOnExit {
        fs::path dir;
        ~RemoveOnExit() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(5, 200);
    std::int32_t lastReported = 0;
    std::int32_t previousOnFile = 0;

    for (int round = 0; round < 20; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t child = testsupport::ForkChild([&] {
            close(fds[0]);
            return WriteFramesUntilKilled(file, fds[1]);
        });
        ASSERT_GT(child, 0);
        close(fds[1]);

        ReadReports(fds[0], lastReported,
                    std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(random)));
        EXPECT_TRUE(testsupport::KillChild(child)) << "the writer stopped on its own in round " << round;
        ReadReports(fds[0], lastReported);
        close(fds[0]);

        LogCapture capture;
        auto opened = PreferenceStore::Open(file);
        ASSERT_TRUE(opened.ok()) << opened.error();
        PreferenceStore& store = **opened;
        EXPECT_EQ(capture.Count(LogType::Error), 0) << "round " << round;

        // A kill before the first commit (the child still opening, on a busy machine) leaves
        // no key at all; otherwise every key holds the same frame.
        const std::int32_t onFile = store.GetInt(KeyName(0), 0);
        const bool anyOnFile = store.HasKey(KeyName(0));
        for (int i = 1; i < kKeys; ++i) {
            ASSERT_EQ(store.HasKey(KeyName(i)), anyOnFile) << "key " << i << " in round " << round;
            if (anyOnFile) {
                ASSERT_EQ(store.GetInt(KeyName(i), -1), onFile) << "key " << i << " in round " << round;
            }
        }
        if (onFile > 0) {
            EXPECT_EQ(store.GetString("frame.text"), FrameText(onFile)) << "round " << round;
        }
        EXPECT_GE(onFile, lastReported) << "a completed frame was lost in round " << round;
        EXPECT_GE(onFile, previousOnFile) << "round " << round;
        previousOnFile = onFile;
    }
    // The kills must have landed among writes, or the test proved nothing.
    EXPECT_GT(lastReported, 20);
}

}  // namespace
}  // namespace engine
