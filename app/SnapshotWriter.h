#pragma once
// SnapshotWriter: draws, encodes as PNG and writes snapshots on a worker thread of its own, so
// that a snapshot costs the frame thread only the capture of what it shows (the camera's
// projected triangles and the interface's draw list, see engine::ScreenRenderer). Pictures
// are written in the order handed over; the destructor waits until the last one is on disk.
// A picture that cannot be encoded or written is logged with its file name and skipped.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <optional>

#include "engine/render/Color32.h"
#include "engine/ui/ScreenRenderer.h"

namespace hole {

// The camera's view at one moment: width x height pixels, bottom row first, or the captured
// frame they are still to be drawn from.
struct SnapshotPicture {
    int width = 0;
    int height = 0;
    std::vector<engine::Color32> pixels;
    // When set, the pixels are drawn from it (Develop) before the picture is encoded.
    std::optional<engine::ScreenFrame> frame;

    // Draws the frame into the pixels, on any thread, and lets the frame go; a picture that is
    // drawn already stays as it is.
    void Develop();
};

class SnapshotWriter {
public:
    SnapshotWriter() = default;
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // Queues the picture for `file`; the worker starts with the first one.
    void Write(std::filesystem::path file, SnapshotPicture picture);
    // Waits until every picture handed over so far is written (or has failed).
    void Flush();
    // Pictures handed over and not yet written.
    std::size_t pending() const;

private:
    struct Job {
        std::filesystem::path file;
        SnapshotPicture picture;
    };
    void Run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Job> jobs_;
    // Counts the job being encoded as well as those queued.
    std::size_t unfinished_ = 0;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace hole
