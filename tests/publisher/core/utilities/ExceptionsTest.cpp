/*
 * Checks how Exceptions chooses between throwing and only logging. The choice is a static flag,
 * set directly or through Initialize, which follows the throwExceptions property of a diagnostics
 * tree until Deinitialize. The fixture captures the log and resets that static state after each
 * test.
 */
#include <gtest/gtest.h>

#include "engine/log/Debug.h"
#include "publisher/core/json/PropertyTree.h"
#include "publisher/core/utilities/Errors.h"
#include "publisher/core/utilities/Exceptions.h"

namespace Mirelo {
namespace {

class ExceptionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Static state would reach the next test; setting the flag last leaves it false whatever
        // Deinitialize does.
        Exceptions::Deinitialize();
        Exceptions::SetThrowExceptions(false);
    }
    engine::LogCapture log;
};

TEST_F(ExceptionsTest, BeforeInitializeOnlyLogsAndTellsWouldThrow) {
    Exceptions::SetThrowExceptions(false);
    std::string heard;
    auto token = Exceptions::WouldThrow.Add([&](const std::exception& e) { heard = e.what(); });
    EXPECT_NO_THROW(Exceptions::Throw(InvalidOperationException("bad state")));
    // The handler refers to a local string, so it has to leave the static event before the test
    // ends.
    Exceptions::WouldThrow.Remove(token);
    EXPECT_EQ(heard, "bad state");
    EXPECT_EQ(log.Messages(engine::LogType::Error), std::vector<std::string>{"Exception has not been thrown! bad state"});
}

TEST_F(ExceptionsTest, InitializeWithoutADiagnosticsTreeRaises) {
    Exceptions::Initialize(nullptr);
    EXPECT_THROW(Exceptions::Throw(ArgumentException("x")), ArgumentException);
    // A node without the property is treated the same way.
    Exceptions::SetThrowExceptions(false);
    // The flag was just cleared, so the true below can only come from this call.
    Exceptions::Initialize(std::make_shared<PropertyTree>());
    EXPECT_TRUE(Exceptions::ThrowExceptions());
}

TEST_F(ExceptionsTest, FollowsTheObservedPropertyUntilDeinitialized) {
    auto diagnostics = std::make_shared<PropertyTree>();
    auto property = diagnostics->AddProperty("throwExceptions", "False");
    Exceptions::Initialize(diagnostics);
    EXPECT_FALSE(Exceptions::ThrowExceptions());
    property->SetValue("TRUE");
    EXPECT_TRUE(Exceptions::ThrowExceptions());
    property->SetValue("yes");
    EXPECT_FALSE(Exceptions::ThrowExceptions());
    Exceptions::Deinitialize();
    // The flag is false by now, so a property that was still observed would turn it on.
    property->SetValue("true");
    EXPECT_FALSE(Exceptions::ThrowExceptions());
}

}  // namespace
}  // namespace Mirelo
