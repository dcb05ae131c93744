#pragma once
// EngineFixture: the base of tests that run frames. A fresh engine on the manual clock lives
// exactly as long as the test, so time moves only when the test steps it; LoggedEngineFixture
// also collects the log lines written during the test (after the engine is made, and up to
// just before it goes).

#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"

namespace engine::testing {

class EngineFixture : public ::testing::Test {
protected:
    engine::Engine engine{engine::ClockMode::Manual};
};

class LoggedEngineFixture : public EngineFixture {
protected:
    engine::LogCapture log;
};

}  // namespace engine::testing
