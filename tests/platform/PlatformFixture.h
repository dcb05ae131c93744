#pragma once
// The fixture of the stand-in tests: a fresh data folder (removed afterwards), a platform of the
// packaged settings (plus a test's overrides) on the manual clock, and the main-thread queue
// owned by the test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/MainThread.h"
#include "engine/resources/Application.h"
#include "engine/resources/Files.h"
#include "platform/Platform.h"
#include "tests/support/TempFolder.h"

namespace platform::testing {

class PlatformFixture : public ::testing::Test {
protected:
    PlatformFixture() {
        engine::MainThread::SetMainThread();
        engine::MainThread::Drain();
        previousData_ = engine::Application::dataFolder();
        engine::Application::SetDataFolder(root_.path());
    }

    ~PlatformFixture() override {
        platform_.reset();
        engine::MainThread::Drain();
        engine::Application::SetDataFolder(previousData_);
    }

    // Made on first use, so that a test can write data-folder files before.
    Platform& Make(const engine::JsonNode& overrides = engine::JsonNode::object()) {
        platform_ = std::make_unique<ScopedPlatform>(overrides);
        return **platform_;
    }
    Platform& P() { return platform_ ? **platform_ : Make(); }

    // Moves the stand-ins' clock on and runs what came due on the main thread.
    void Advance(double seconds) {
        P().dispatcher().Advance(seconds);
        engine::MainThread::Drain();
    }

    void WriteDataFile(const std::string& name, const std::string& text) {
        ASSERT_TRUE(engine::Files::WriteText(root_ / name, text).ok());
    }

    engine::testing::TempFolder root_{"hole-platform-test"};

private:
    std::filesystem::path previousData_;
    std::unique_ptr<ScopedPlatform> platform_;
};

}  // namespace platform::testing
