#include "app/SnapshotWriter.h"

#include <utility>

#include "engine/log/Debug.h"
#include "engine/render/Texture2D.h"
#include "engine/resources/Files.h"

namespace hole {

void SnapshotPicture::Develop() {
    if (!frame) return;
    if (width <= 0 || height <= 0) {
        pixels.clear();  // the encoder refuses it with its size
    } else {
        // A fresh target, as a new render texture starts: the view clears only its viewport.
        std::vector<float> depth;
        engine::ScreenRenderer::Draw(*frame, engine::PixelTarget::Of(width, height, pixels, &depth));
    }
    frame.reset();
}

SnapshotWriter::~SnapshotWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The worker empties the queue before it stops, so the last picture is on disk at exit.
    if (worker_.joinable()) worker_.join();
}

void SnapshotWriter::Write(std::filesystem::path file, SnapshotPicture picture) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(Job{std::move(file), std::move(picture)});
        ++unfinished_;
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
}

void SnapshotWriter::Flush() {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return unfinished_ == 0; });
}

std::size_t SnapshotWriter::pending() const {
    std::lock_guard lock(mutex_);
    return unfinished_;
}

void SnapshotWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, with nothing left
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        SnapshotPicture& p = job.picture;
        p.Develop();
        // The log is safe from any thread.
        if (auto png = engine::Texture2D::EncodePNG(p.width, p.height, p.pixels); !png) {
            engine::Debug::LogError("hole: snapshot " + job.file.string() + " not encoded: " + png.error());
        } else if (auto written = engine::Files::WriteBytes(job.file, png.value()); !written) {
            engine::Debug::LogError("hole: snapshot " + job.file.string() + " not written: " + written.error());
        }
        lock.lock();
        --unfinished_;
        if (unfinished_ == 0) done_.notify_all();
    }
}

}  // namespace hole
