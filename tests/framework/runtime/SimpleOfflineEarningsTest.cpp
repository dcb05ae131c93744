// Offline earnings: the wall-clock stamp, the check, and the manager that drives them.
//
// Sections:
//   1. Fixture (set wall clock, in-memory preference store)
//   2. Hours away
//   3. The stamp's text
//   4. The manager

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/SceneObject.h"
#include "engine/storage/PreferenceStore.h"
#include "engine/text/Culture.h"
#include "engine/loop/DateTime.h"
#include "framework/runtime/SimpleOfflineEarnings.h"
#include "tests/support/EngineFixture.h"

namespace Tavik::Core {
namespace {

using engine::DateTime;
using engine::DateTimeKind;
using engine::LogType;
using engine::PreferenceStore;
using engine::TimeSpan;

// ---- 1. Fixture -------------------------------------------------------------------------

class SimpleOfflineEarningsTest : public engine::testing::LoggedEngineFixture {
protected:
    // Each test starts with an empty store of its own and a wall clock that stands still until
    // moved. The local offset is fixed too, because stamps are written in local time and would
    // otherwise depend on the machine's time zone.
    void SetUp() override {
        PreferenceStore::SetCurrent(PreferenceStore::OpenInMemory());
        DateTime::SetLocalOffsetForTests(TimeSpan::FromHours(2));
        // 14:00 local time on 1 March 2026.
        DateTime::SetUtcNowForTests(DateTime(2026, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc));
    }
    // The clock and the offset are static and outlive the fixture; left set, they would leak into
    // whichever test runs next.
    void TearDown() override {
        DateTime::UseSystemClock();
        DateTime::SetLocalOffsetForTests(std::nullopt);
    }

    // Moves the wall clock without running an engine frame, like time spent outside the
    // application.
    static void Away(double seconds) { DateTime::AdvanceForTests(seconds); }
    static std::string Stamp(const std::string& id = "shop") {
        // Reads the raw text under the key the check uses, so tests can compare the exact format.
        return PreferenceStore::Current().GetString("offlineTime-" + id);
    }

    SimpleOfflineEarnings Earnings(const std::string& id = "shop") {
        SimpleOfflineEarnings e(id);
        // The handler captures the fixture and not the local object, so it stays good when the
        // object is returned by value.
        e.onOfflineEarnings.Add([this](double hours) { paid.push_back(hours); });
        return e;
    }

    // One entry in hours for each payment, shared by all the objects a test makes.
    std::vector<double> paid;
};

// ---- 2. Hours away ----------------------------------------------------------------------

TEST_F(SimpleOfflineEarningsTest, HoursAwayAreIgnoredBelowTheMinimumAndCappedAtTheMaximum) {
    struct Case {
        const char* name;
        double secondsAway;
        // Empty means that no payment may be reported, which is different from a payment of zero
        // hours.
        std::optional<double> hoursPaid;
    };
    // 30 seconds falls below the minimum and 40 lies above it, paying 40 / 3600, about 0.011
    // hours. Three days are 72 hours and are cut to 12. A clock turned back gives a negative time
    // away and pays nothing.
    const Case cases[] = {
        {"30 seconds", 30.0, std::nullopt},
        {"just over the minimum", 40.0, 40.0 / 3600.0},
        {"2 hours", 7200.0, 2.0},
        {"3 days", 3 * 86400.0, 12.0},
        {"clock turned back", -3600.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        paid.clear();
        SimpleOfflineEarnings e = Earnings();
        // The clock is not reset between cases, so each one measures from a stamp of its own.
        e.SaveOfflineTime();
        Away(c.secondsAway);
        e.CheckOfflineTime();
        if (c.hoursPaid) {
            ASSERT_EQ(paid.size(), 1u);
            EXPECT_NEAR(paid[0], *c.hoursPaid, 1e-9);
        } else {
            EXPECT_TRUE(paid.empty());
        }
        // Paid or not, the stamp moves to now.
        e.CheckOfflineTime();
        EXPECT_EQ(paid.size(), c.hoursPaid ? 1u : 0u) << "a check right after a check pays nothing";
    }
}

TEST_F(SimpleOfflineEarningsTest, FirstCheckWithoutAStampPaysNothingAndStampsNow) {
    SimpleOfflineEarnings e = Earnings();
    e.CheckOfflineTime();
    EXPECT_TRUE(paid.empty());
    // Month before day, and the local 14:00 rather than 12:00 UTC.
    EXPECT_EQ(Stamp(), "03/01/2026 14:00:00");
    // The stamp left by the first check is the starting point, so no explicit save is needed.
    Away(7200.0);
    e.CheckOfflineTime();
    EXPECT_EQ(paid, std::vector<double>{2.0});
}

TEST_F(SimpleOfflineEarningsTest, StampsOfDifferentIdsAreKeptApart) {
    SimpleOfflineEarnings shop = Earnings("shop");
    SimpleOfflineEarnings farm = Earnings("farm");
    shop.SaveOfflineTime();
    Away(3600.0);
    farm.SaveOfflineTime();
    Away(3600.0);
    shop.CheckOfflineTime();
    farm.CheckOfflineTime();
    // Shop was stamped two hours before the checks and farm one hour before. Both pay into the
    // same list, in the order they are checked.
    EXPECT_EQ(paid, (std::vector<double>{2.0, 1.0}));
}

// ---- 3. The stamp's text ----------------------------------------------------------------

TEST_F(SimpleOfflineEarningsTest, StampIsWrittenInTheInvariantCultureAndSurvivesALanguageChange) {
    SimpleOfflineEarnings e = Earnings();
    {
        // Under this culture a date would be written day first with dots. The scope ends before
        // the stamp is read, so writing and reading happen under different cultures.
        engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
        e.SaveOfflineTime();
    }
    EXPECT_EQ(Stamp(), "03/01/2026 14:00:00");
    Away(7200.0);
    engine::ScopedCulture french(*engine::Culture::Find("fr-FR"));
    e.CheckOfflineTime();
    EXPECT_EQ(paid, std::vector<double>{2.0});
}

TEST_F(SimpleOfflineEarningsTest, StampInTheDevicesCultureStillReads) {
    engine::ScopedCulture german(*engine::Culture::Find("de-DE"));
    // Read day first this is 1 March, 11:00, three hours before the set time of 14:00. The check
    // rewrites it in the invariant form.
    PreferenceStore::Current().SetString("offlineTime-shop", "01.03.2026 11:00:00");
    SimpleOfflineEarnings e = Earnings();
    e.CheckOfflineTime();
    EXPECT_EQ(paid, std::vector<double>{3.0});
    EXPECT_EQ(Stamp(), "03/01/2026 14:00:00");
}

TEST_F(SimpleOfflineEarningsTest, UnreadableStampCountsAsNoStampWithAWarning) {
    // The third text has the shape of a date, but neither 13 nor 45 can pair with the other as
    // month and day in either order.
    for (const char* text : {"", "yesterday", "13/45/2026 99:00:00", "\xff\xfe"}) {
        SCOPED_TRACE(text);
        // Warnings from the previous text would otherwise add to the count of exactly one expected
        // below.
        log.Clear();
        PreferenceStore::Current().SetString("offlineTime-shop", text);
        SimpleOfflineEarnings e = Earnings();
        e.CheckOfflineTime();
        EXPECT_TRUE(paid.empty());
        EXPECT_EQ(log.Count(LogType::Warning, "offlineTime-shop"), 1);
        EXPECT_EQ(Stamp(), "03/01/2026 14:00:00") << "the bad stamp is replaced";
    }
}

// ---- 4. The manager ---------------------------------------------------------------------

class SimpleOfflineEarningsManagerTest : public SimpleOfflineEarningsTest {
protected:
    // The manager is added to an inactive object, so its handler is in place before creation.
    SimpleOfflineEarningsManager* MakeManager() {
        engine::SceneObject* holder = engine::SceneObject::Create("Farm");
        // While the object is inactive, adding the component does not run its creation, which
        // leaves room to attach the handler first.
        holder->SetActive(false);
        auto* m = holder->AddComponent<SimpleOfflineEarningsManager>();
        m->onOfflineEarnings.Add([this](double hours) { paid.push_back(hours); });
        // Activation runs creation, where the manager copies its handlers to the object doing the
        // check. Swapping this with the line above would leave that object without the handler.
        holder->SetActive(true);
        return m;
    }
};

TEST_F(SimpleOfflineEarningsManagerTest, CreationNamesTheStampAfterTheObjectAndCopiesTheHandler) {
    SimpleOfflineEarningsManager* m = MakeManager();
    EXPECT_EQ(SimpleOfflineEarningsManager::instance(), m);
    ASSERT_NE(m->offlineEarnings, nullptr);
    // The id comes from the object's name, so renaming the object would change the key and lose
    // the earlier stamp.
    EXPECT_EQ(m->offlineEarnings->id, "Farm");
    int late = 0;
    m->onOfflineEarnings.Add([&](double) { ++late; });  // after creation: does not reach the check
    // The pause report is called directly with no frame run yet and still stamps; waiting out the
    // first second applies to focus reports.
    m->OnAppPause(true);
    EXPECT_TRUE(PreferenceStore::Current().HasKey("offlineTime-Farm"));
    Away(7200.0);
    m->OnAppPause(false);
    EXPECT_EQ(paid, std::vector<double>{2.0});
    EXPECT_EQ(late, 0);
}

TEST_F(SimpleOfflineEarningsManagerTest, FocusReportsInTheFirstSecondDoNothing) {
    MakeManager();
    // Half a second in, both the loss and the return of focus are ignored.
    engine.Step(0.5f);
    engine.Focus(false);
    Away(7200.0);
    engine.Focus(true);
    EXPECT_TRUE(paid.empty());
    // Not even a stamp is written, so these early reports leave no starting point for a later
    // payment.
    EXPECT_FALSE(PreferenceStore::Current().HasKey("offlineTime-Farm"));

    // Adds 1.5 s to the earlier 0.5 s, which takes the manager past its first second.
    engine.RunFrames(3, 0.5f);  // the first second has passed
    engine.Focus(false);
    Away(7200.0);
    engine.Focus(true);
    ASSERT_EQ(paid.size(), 1u);
    // The stamp holds whole seconds, so the measured time may be off by up to one second.
    EXPECT_NEAR(paid[0], 2.0, 1.0 / 3600.0);
}

TEST_F(SimpleOfflineEarningsManagerTest, ReturnWithBothReportsPaysOnceAndQuitStamps) {
    MakeManager();
    engine.RunFrames(3, 0.5f);
    // Both reports of leaving stamp at the same wall-clock moment, so the second does no harm.
    engine.Pause(true);
    engine.Focus(false);
    Away(3 * 3600.0);
    // This return pays and moves the stamp to now; the focus report after it finds almost no time
    // away and pays nothing.
    engine.Pause(false);
    engine.Focus(true);
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_NEAR(paid[0], 3.0, 1.0 / 3600.0);

    // The earlier reports already left a stamp, so it is removed to prove that quitting writes one
    // itself.
    PreferenceStore::Current().DeleteKey("offlineTime-Farm");
    engine.Quit();
    EXPECT_TRUE(PreferenceStore::Current().HasKey("offlineTime-Farm"));
}

}  // namespace
}  // namespace Tavik::Core
