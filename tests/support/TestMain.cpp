// The one main() of every test executable: the engine's log stays quiet unless a test fails
// to capture it, and randomness is seeded per test by the fixtures that need it.
#include <gtest/gtest.h>

#include "engine/log/Debug.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    engine::Debug::SetStderrLevel(engine::LogType::Warning);
    return RUN_ALL_TESTS();
}
