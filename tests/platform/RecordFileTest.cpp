// The stand-ins' record files when they cannot be written: said once per file, records dropped
// meanwhile, and written again (said once too) when the way is clear.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/log/Debug.h"
#include "platform/AnalyticsSuite.h"
#include "platform/AttributionSdk.h"
#include "platform/DeviceNotifications.h"
#include "tests/platform/PlatformFixture.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class RecordFileTest : public testing::PlatformFixture {
protected:
    int LineCount(const std::string& name) {
        std::ifstream in(root_.path() / name);
        int n = 0;
        for (std::string line; std::getline(in, line);) ++n;
        return n;
    }
};

// Each stand-in that writes a record file, with one record of its own kind.
TEST_F(RecordFileTest, AFileThatCannotBeWrittenIsSaidOnceAndWrittenAgainWhenItCan) {
    struct Case {
        const char* who;
        const char* file;
        std::function<void(Platform&)> record;
    };
    const Case cases[] = {
        {"Analytics stand-in", LocalAnalyticsSuite::AnalyticsFileName,
         [](Platform& p) { p.analytics().LogEvent("level_start", engine::JsonNode::object()); }},
        {"Attribution stand-in", LocalAttributionSdk::FileName,
         [](Platform& p) { p.attribution().SendEvent("af_level_achieved", std::nullopt); }},
        {"Notification stand-in", LocalNotificationService::FileName,
         [](Platform& p) { p.notifications().SendNotification("Come back", "Your hole is hungry", "", "daily"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = root_.path() / c.file;
        fs::create_directories(file);  // a folder where the file goes
        engine::LogCapture log;
        for (int i = 0; i < 5; ++i) c.record(P());
        ASSERT_EQ(log.Count(engine::LogType::Error), 1);
        const std::string error = log.Messages(engine::LogType::Error).front();
        EXPECT_EQ(error.rfind(std::string(c.who) + ": cannot append to ", 0), 0u) << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;

        fs::remove(file);
        c.record(P());
        c.record(P());
        EXPECT_EQ(LineCount(c.file), 2);
        EXPECT_EQ(log.Count(engine::LogType::Log, std::string(c.who) + ": " + file.string() + " is written again"), 1);

        // A second failure after the recovery is news again.
        fs::remove(file);
        fs::create_directories(file);
        c.record(P());
        c.record(P());
        EXPECT_EQ(log.Count(engine::LogType::Error), 2);
        fs::remove(file);
    }
}

}  // namespace
}  // namespace platform
