#include "services/NotificationManager.h"

#include <gtest/gtest.h>

#include "tests/services/ServicesFixture.h"

namespace Tavik::Core {
namespace {

class NotificationManagerTest : public Testing::ServicesFixture {};

TEST_F(NotificationManagerTest, TheFirstStartRegistersAsksAndSchedulesBothReminders) {
    engine::SceneObject::Create("Notifications")->AddComponent<NotificationManager>();
    Run(0.1);
    auto& service = Stand().notifications();
    // The sizes are asserted, not just expected, because the lines below index into these lists.
    ASSERT_EQ(service.Channels().size(), 1u);
    EXPECT_EQ(service.Channels()[0].id, "my_channel_01");
    EXPECT_EQ(service.Channels()[0].name, "Munchvale");
    EXPECT_EQ(service.Channels()[0].importance, 3);
    EXPECT_EQ(service.PermissionRequests(), 1);
    auto scheduled = service.Scheduled();
    ASSERT_EQ(scheduled.size(), 2u);
    EXPECT_EQ(scheduled[0].title, "Munchvale: More Meals To Create!");
    EXPECT_EQ(scheduled[0].text, "Customers are waiting for your delicious creations!");
    EXPECT_EQ(scheduled[1].title, "Munchvale: Lets Eat!");
    EXPECT_EQ(scheduled[1].channel, "my_channel_01");
    // The two reminders are listed in firing order, the second one later than the first.
    EXPECT_LT(scheduled[0].fireTime, scheduled[1].fireTime);
    EXPECT_TRUE(Folders().DataFileExists("notifications.jsonl"));
}

TEST_F(NotificationManagerTest, TheSecondStartDoesNothing) {
    engine::SceneObject::Create("Notifications")->AddComponent<NotificationManager>();
    Run(0.1);
    // The first object still exists, so this is a second component in the same run. Had it
    // repeated the work, there would be four reminders and two permission requests.
    engine::SceneObject::Create("Notifications")->AddComponent<NotificationManager>();
    Run(0.1);
    EXPECT_EQ(Stand().notifications().Scheduled().size(), 2u);
    EXPECT_EQ(Stand().notifications().PermissionRequests(), 1);
}

}  // namespace
}  // namespace Tavik::Core
