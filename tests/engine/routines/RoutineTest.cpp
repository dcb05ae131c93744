/*
 * Runs coroutines on a component through hand-stepped frames and checks when they resume, wait and
 * stop. Routines and the Host's frame callbacks write to one journal, so the order of its lines
 * shows where in the frame a routine ran. StartRoutine runs the body at once up to its first wait;
 * the rest happens inside engine.Step, and a test that wants only a later frame clears the journal
 * first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/loop/Engine.h"
#include "engine/loop/Time.h"
#include "engine/scene/Objects.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

std::vector<std::string> journal;

// The name is taken by value so the coroutine's frame holds its own copy; a reference to the
// caller's temporary would dangle after the first wait. The loop never ends by itself.
Routine Ticker(std::string name) {
    for (;;) {
        journal.push_back(name);
        co_await NextFrame{};
    }
}

struct Host : Component {
    void OnFrame() override { journal.push_back("OnFrame"); }
    void OnLateFrame() override { journal.push_back("OnLateFrame"); }
};

class RoutineTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override { journal.clear(); }
    Host* host = SceneObject::Create("Host")->AddComponent<Host>();
};

TEST_F(RoutineTest, RoutinesResumeAfterOnFrameInStartOrder) {
    host->StartRoutine(Ticker("first"));
    host->StartRoutine(Ticker("second"));
    engine.Step(0.1f);  // OnStart frame
    journal.clear();
    engine.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"OnFrame", "first", "second", "OnLateFrame"}));
}

TEST_F(RoutineTest, EndOfFrameRunsAfterOnLateFrameInTheSameFrame) {
    host->StartRoutine([]() -> Routine {
        co_await EndOfFrame{};
        journal.push_back("end of frame");
    }());
    engine.Step(0.1f);
    EXPECT_EQ(journal, (std::vector<std::string>{"OnFrame", "OnLateFrame", "end of frame"}));
}

struct WaitCase {
    const char* name;
    bool real;
    int expectedFrames;
};

class RoutineWaitTest : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

// At half speed, one second of game time takes twenty frames of 0.1 s; one real second ten.
TEST_P(RoutineWaitTest, ScaledWaitsFollowTheTimeScaleAndRealWaitsIgnoreIt) {
    Time::SetTimeScale(0.5f);
    bool real = GetParam().real;
    bool done = false;
    // Without captures, because the lambda object is a temporary that is gone at the end of this
    // statement. Parameters are copied into the coroutine's frame and stay valid.
    host->StartRoutine([](bool real, bool* done) -> Routine {
        if (real) {
            co_await RealSeconds{1.0f};
        } else {
            co_await Seconds{1.0f};
        }
        *done = true;
    }(real, &done));
    int frames = 0;
    // The cap of 100 turns a wait that never ends into a failed count instead of a hang.
    while (!done && frames < 100) {
        engine.Step(0.1f);
        ++frames;
    }
    EXPECT_EQ(frames, GetParam().expectedFrames);
}

INSTANTIATE_TEST_SUITE_P(Waits, RoutineWaitTest,
                         ::testing::Values(WaitCase{"Scaled", false, 20}, WaitCase{"Real", true, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, SecondsCountFromTheEndOfTheFrameThatStartedTheWait) {
    struct Starter : Component {
        int resumedAt = -1;
        void OnFrame() override {
            // The wait has to start inside a frame: frames 3, 4 and 5 bring the time to 0.3, 0.4
            // and 0.5, and 0.2 + 0.3 is due in the last.
            if (Time::frameCount() != 2) return;
            StartRoutine([](Starter* self) -> Routine {
                co_await Seconds{0.3f};
                self->resumedAt = Time::frameCount();
            }(this));
        }
    };
    auto* s = SceneObject::Create("S")->AddComponent<Starter>();
    engine.RunFrames(8, 0.1f);
    EXPECT_EQ(s->resumedAt, 5);  // started in frame 2 (time 0.2), due at time 0.5
}

enum class Interrupt { Deactivate, Destroy, DisableComponent };

class RoutineStopTest : public RoutineTest, public ::testing::WithParamInterface<Interrupt> {};

TEST_P(RoutineStopTest, StopsWithItsObjectButNotWithItsComponent) {
    SceneObject* o = SceneObject::Create("Owner");
    auto* c = o->AddComponent<Host>();
    RoutineHandle h = c->StartRoutine(Ticker("tick"));
    engine.Step(0.1f);
    switch (GetParam()) {
        case Interrupt::Deactivate: o->SetActive(false); break;
        case Interrupt::Destroy: Destroy(o); break;
        case Interrupt::DisableComponent: c->SetEnabled(false); break;
    }
    journal.clear();
    engine.RunFrames(2, 0.1f);
    bool keepsRunning = GetParam() == Interrupt::DisableComponent;
    EXPECT_EQ(h.IsRunning(), keepsRunning);
    // Over two frames a living routine ticks twice. Only "tick" is counted, since the hosts write
    // lines too.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "tick"), keepsRunning ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(Interrupts, RoutineStopTest,
                         ::testing::Values(Interrupt::Deactivate, Interrupt::Destroy, Interrupt::DisableComponent));

Routine Child() {
    journal.push_back("child begins");
    co_await NextFrame{};
    journal.push_back("child ends");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItAndResumesTheParentWhenItEnds) {
    host->StartRoutine([]() -> Routine {
        journal.push_back("parent begins");
        co_await Child();
        journal.push_back("parent resumes");
        co_await Until{[] { return Time::frameCount() >= 3; }};
        journal.push_back("until met");
    }());
    // No frame has run yet: both lines come from StartRoutine, as awaiting Child runs it straight
    // up to its own first wait.
    EXPECT_EQ(journal, (std::vector<std::string>{"parent begins", "child begins"}));
    journal.clear();
    engine.RunFrames(4, 0.1f);
    // Drops the Host's OnFrame and OnLateFrame lines, which start with "On", and leaves the
    // routines' own.
    std::erase_if(journal, [](const std::string& s) { return s.rfind("On", 0) == 0; });
    EXPECT_EQ(journal, (std::vector<std::string>{"child ends", "parent resumes", "until met"}));
    EXPECT_EQ(RoutineRunner::RunningCount(), 0u);
}

TEST_F(RoutineTest, AnExceptionEndsOnlyThatRoutine) {
    LogCapture log;
    RoutineHandle bad = host->StartRoutine([]() -> Routine {
        // The wait moves the throw into a frame, so the fault is raised while the engine resumes
        // the routine and not inside StartRoutine.
        co_await NextFrame{};
        throw std::runtime_error("routine fault");
    }());
    RoutineHandle good = host->StartRoutine(Ticker("good"));
    engine.RunFrames(3, 0.1f);
    // One log entry over three frames shows the failed routine is not resumed again.
    EXPECT_EQ(log.Count(LogType::Exception, "routine fault"), 1);
    EXPECT_FALSE(bad.IsRunning());
    EXPECT_TRUE(good.IsRunning());
}

}  // namespace
}  // namespace engine
