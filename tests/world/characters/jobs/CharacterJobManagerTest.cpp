/*
 * Checks how one walker's job manager chooses, pauses, resumes and ends jobs by priority, and how
 * idle, wait and movement jobs behave under it. The fixture builds the walker and takes its
 * manager and agent; recording jobs write their callbacks into one shared journal, so a single
 * comparison covers the order across several jobs. Assigning and cancelling take effect within the
 * call, while after Complete() the tests run a frame before they look at the successor. Timed
 * tests count frames of a quarter second, so the number of frames is part of what they check.
 */
#include "world/characters/jobs/CharacterJobManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/scene/Objects.h"
#include "engine/scene/Transform.h"
#include "tests/world/characters/AIFixture.h"
#include "world/characters/jobs/IdleJob.h"
#include "world/characters/jobs/MoveToObjectJob.h"
#include "world/characters/jobs/MoveToPointJob.h"
#include "world/characters/jobs/WaitJob.h"

namespace {

using JobState = BaseJob::JobState;

// A job that writes "<name>.<callback>" to a shared journal.
class RecordingJob : public BaseJob {
public:
    // Holds the journal by reference so that several jobs write into one sequence; the vector has
    // to outlive every callback.
    RecordingJob(std::string name, std::vector<std::string>& journal) : name(std::move(name)), journal(journal) {}
    void OnBegin() override { journal.push_back(name + ".begin"); }
    // Does nothing, so a recording job never ends by itself: a test has to complete or cancel it.
    void Update() override {}
    void OnCompleted() override { journal.push_back(name + ".completed"); }
    void OnPaused() override { journal.push_back(name + ".paused"); }
    void OnCancelled() override { journal.push_back(name + ".cancelled"); }
    std::string GetName() const override { return name; }

    std::string name;
    std::vector<std::string>& journal;
};

class CharacterJobManagerTest : public worldtest::AIFixture {
protected:
    CharacterJobManagerTest() {
        walker = MakeWalker();
        manager = walker->jobManager.Get();
        agent = walker->agent.Get();
        // Gives the new walker its first frame before a test assigns anything.
        Frames(1);
    }
    std::shared_ptr<RecordingJob> Job(const std::string& name) {
        return std::make_shared<RecordingJob>(name, journal);
    }

    AICharacter* walker = nullptr;
    CharacterJobManager* manager = nullptr;
    engine::NavMeshAgent* agent = nullptr;
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;

TEST_F(CharacterJobManagerTest, AMoreImportantJobPausesTheCurrentOneWhichBeginsAgainAfterIt) {
    int completions = 0;
    // Counts completions whether or not another job follows: 1 after `high`, with `low` taking
    // over, and 2 after `low`, with nothing left.
    manager->onCurrentJobComplete = [&] { ++completions; };
    auto low = Job("low"), high = Job("high");
    ASSERT_TRUE(manager->Assign(low, 1, "errand"));
    ASSERT_TRUE(manager->Assign(high, 5, "alarm"));
    EXPECT_EQ(low->state, JobState::PAUSED);
    EXPECT_EQ(manager->currentJobID(), "alarm");
    EXPECT_EQ(manager->currentJobPriority(), 5);
    // The paused job stays in the list beside the current one; that is how it can come back.
    EXPECT_EQ(manager->jobs.size(), 2u);

    high->Complete();
    Frames(1);
    // The next job is begun before the old one hears of its completion.
    EXPECT_EQ(journal, (Journal{"low.begin", "low.paused", "high.begin", "low.begin", "high.completed"}));
    EXPECT_EQ(manager->CurrentJob(), low);
    EXPECT_EQ(low->state, JobState::ACTIVE);
    EXPECT_EQ(completions, 1);

    low->Complete();
    Frames(1);
    // With no job left the accessors fall back to null, an empty id and priority 0 and do not keep
    // the values of the last job.
    EXPECT_EQ(manager->CurrentJob(), nullptr);
    EXPECT_EQ(manager->currentJobID(), "");
    EXPECT_EQ(manager->currentJobPriority(), 0);
    EXPECT_EQ(completions, 2);
}

// The current job has priority 3 throughout. A newcomer of 3 or 1 is turned away with the flag set
// and taken without it, so the flag alone decides between the two outcomes.
TEST_F(CharacterJobManagerTest, TheRefusalFlagDecidesWhatAnEqualOrLowerPriorityDoes) {
    struct Case {
        const char* name;
        int newPriority;
        bool refuse;
        bool taken;
    };
    for (const Case& c : {Case{"equal, refused", 3, true, false}, Case{"lower, refused", 1, true, false},
                          Case{"equal, not refused", 3, false, true}, Case{"lower, not refused", 1, false, true}}) {
        SCOPED_TRACE(c.name);
        // The cases share one manager. Cancelling comes before the clearing because it writes
        // "cancelled" entries that would otherwise open the next case's journal.
        manager->CancelAllJobs();
        journal.clear();
        auto first = Job("first"), second = Job("second");
        manager->Assign(first, 3);
        EXPECT_EQ(manager->Assign(second, c.newPriority, "late", c.refuse), c.taken);
        // Even a refused job has been told who it belongs to.
        EXPECT_EQ(second->owner.Get(), walker);
        EXPECT_EQ(second->id, "late");
        EXPECT_EQ(second->priority, c.newPriority);
        if (!c.taken) {
            EXPECT_EQ(manager->CurrentJob(), first);
            // A refused job is not queued for later either: the list still holds only the first.
            EXPECT_EQ(manager->jobs.size(), 1u);
            EXPECT_EQ(journal, (Journal{"first.begin"}));
            continue;
        }
        // The displaced job is neither paused nor dropped, and comes back after the new one.
        EXPECT_EQ(manager->CurrentJob(), second);
        EXPECT_EQ(first->state, JobState::ACTIVE);
        second->Complete();
        Frames(1);
        EXPECT_EQ(journal, (Journal{"first.begin", "second.begin", "first.begin", "second.completed"}));
    }
}

TEST_F(CharacterJobManagerTest, OfEqualPrioritiesTheJobAssignedFirstComesNext) {
    auto early = Job("early"), late = Job("late"), urgent = Job("urgent");
    manager->Assign(early, 0);
    // The false lets `late` in against an equal priority; if it were refused, there would be no
    // second waiting job to choose from.
    manager->Assign(late, 0, "", false);
    manager->Assign(urgent, 5);
    urgent->Complete();
    Frames(1);
    // Both waiting jobs have priority 0. `late` was the current one when `urgent` came, yet
    // `early` wins by its order of assignment.
    EXPECT_EQ(manager->CurrentJob(), early);
}

TEST_F(CharacterJobManagerTest, CancellingCallsOnCancelledOnlyAndMovesOn) {
    auto a = Job("a"), b = Job("b"), c = Job("c");
    manager->Assign(a, 0);
    manager->Assign(b, 2);
    manager->CancelActiveJob();
    EXPECT_EQ(b->state, JobState::CANCELLED);
    EXPECT_EQ(manager->CurrentJob(), a);
    // On a cancel the old job hears of it before the next begins ("b.cancelled", then "a.begin"),
    // the reverse of a completion, where the successor begins first.
    EXPECT_EQ(journal, (Journal{"a.begin", "a.paused", "b.begin", "b.cancelled", "a.begin"}));

    manager->Assign(c, 4);
    journal.clear();
    manager->CancelAllJobs();
    // The jobs are told in the order they were assigned, not the current one first, and no
    // "a.begin" stands between: cancelling all does not hand over to a waiting job on the way.
    EXPECT_EQ(journal, (Journal{"a.cancelled", "c.cancelled"}));
    EXPECT_TRUE(manager->jobs.empty());
    EXPECT_EQ(manager->CurrentJob(), nullptr);
    manager->CancelActiveJob();  // nothing current: nothing happens
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(CharacterJobManagerTest, AWaitJobCompletesOnTheFirstStepAndItsCompletionMayAssignWork) {
    int asked = 0;
    bool sawNoCurrentJob = false;
    auto next = Job("next");
    auto wait = std::make_shared<WaitJob>(
        [&] {
            ++asked;
            return true;
        },
        [&] {
            sawNoCurrentJob = manager->CurrentJob() == nullptr;
            EXPECT_TRUE(manager->Assign(next, 0));
        });
    manager->Assign(wait, 0);
    // Assigning alone does not ask the condition; the first frame does.
    EXPECT_EQ(asked, 0);
    Frames(1);
    EXPECT_EQ(asked, 1);
    // Nothing else was waiting, so the manager is already empty when the completion callback runs,
    // and the new job has no current one to compete with.
    EXPECT_TRUE(sawNoCurrentJob);
    EXPECT_EQ(manager->CurrentJob(), next);
}

TEST_F(CharacterJobManagerTest, AnIdleJobStandsStillForItsTimeOrForever) {
    auto forever = std::make_shared<IdleJob>();
    manager->Assign(forever, 0);
    // Without a duration the job reports -1 and sets no end: the 40 frames below are 10 s, and it
    // is still active.
    EXPECT_EQ(forever->fullLog(), "Job Will Complete in -1seconds.\n");
    Frames(40);
    EXPECT_EQ(forever->state, JobState::ACTIVE);

    manager->CancelAllJobs();
    auto timed = std::make_shared<IdleJob>(2.0f);
    manager->Assign(timed, 0);
    EXPECT_EQ(timed->Log.back(), "Job Will Complete in 2seconds.");
    Frames(7);  // 1.75 s
    EXPECT_EQ(manager->CurrentJob(), timed);
    // Nine frames make 2.25 s, past the 2 s limit, where seven made only 1.75 s.
    Frames(2);
    EXPECT_EQ(manager->CurrentJob(), nullptr);
}

// An idle job paused and begun again waits its whole time afresh: the timer of the earlier
// begin must not complete it, and neither a paused nor a cancelled job is completed by one.
TEST_F(CharacterJobManagerTest, AnIdleTimerActsOnlyForItsOwnBegin) {
    auto idle = std::make_shared<IdleJob>(2.0f);
    manager->Assign(idle, 0);
    Frames(6);  // 1.5 s
    auto interruption = Job("interruption");
    manager->Assign(interruption, 1);
    Frames(2);
    EXPECT_EQ(idle->state, JobState::PAUSED);  // its first timer was due while it was paused
    interruption->Complete();
    Frames(1);  // begun again at 2.25 s
    ASSERT_EQ(manager->CurrentJob(), idle);
    Frames(7);  // 4.0 s: its new timer is due at 4.25 s
    EXPECT_EQ(manager->CurrentJob(), idle);
    EXPECT_EQ(idle->state, JobState::ACTIVE);
    // At 4.5 s the timer of the second begin, due at 4.25 s, has run out.
    Frames(2);
    EXPECT_EQ(manager->CurrentJob(), nullptr);

    auto cancelled = std::make_shared<IdleJob>(1.0f);
    manager->Assign(cancelled, 0);
    manager->CancelActiveJob();
    // Two seconds, twice the job's time: a timer that outlived the cancel would have turned the
    // state into COMPLETED.
    Frames(8);
    EXPECT_EQ(cancelled->state, JobState::CANCELLED);
}

// A movement job whose path failed retries on real time; the retry must end with the job.
TEST_F(CharacterJobManagerTest, APathRetryActsOnlyWhileItsJobIsCurrentAndActive) {
    enum class Interrupt { Pause, Cancel, Complete, Release, Displace };
    struct Case {
        const char* name;
        Interrupt interrupt;
    };
    for (const Case& c : {Case{"paused", Interrupt::Pause}, Case{"cancelled", Interrupt::Cancel},
                          Case{"completed", Interrupt::Complete}, Case{"released", Interrupt::Release},
                          Case{"displaced without a pause", Interrupt::Displace}}) {
        SCOPED_TRACE(c.name);
        manager->CancelAllJobs();
        // The agent is shared by all cases; a path left from an earlier one would spoil the check
        // for no path at the end.
        agent->ResetPath();
        agent->simulateNoPath = true;
        auto move = std::make_shared<MoveToPointJob>(engine::Vector3(5, 0, 0));
        manager->Assign(move, 0);
        // Watches the job without owning it, so the test can tell whether anything else still
        // holds it.
        std::weak_ptr<BaseJob> watch = move;
        switch (c.interrupt) {
            case Interrupt::Pause: manager->Assign(Job("urgent"), 1); break;
            case Interrupt::Cancel: manager->CancelActiveJob(); break;
            case Interrupt::Complete: move->Complete(); break;
            case Interrupt::Release:
                // Cancelling drops the manager's hold and the reset below drops the test's own.
                // The job must then be gone, which shows that a pending retry does not keep it
                // alive.
                manager->CancelAllJobs();
                move.reset();
                break;
            // A displaced job keeps the state ACTIVE, so a retry that looked at the state alone
            // would still act; it also has to ask whether its job is the current one.
            case Interrupt::Displace: manager->Assign(Job("other"), 0, "", false); break;
        }
        EXPECT_EQ(watch.expired(), c.interrupt == Interrupt::Release);
        agent->simulateNoPath = false;  // the next retry would find a path
        Frames(4);
        EXPECT_FALSE(agent->hasPath());
        EXPECT_EQ(walker->transform()->position(), engine::Vector3(0, 0, 0));
    }
}

TEST_F(CharacterJobManagerTest, AFailingPathHasOneRetryChainWhateverHappensToTheJob) {
    engine::LogCapture log;
    // The retries are counted by their log message, so the walker's debug output is switched on.
    walker->debug = true;
    agent->simulateNoPath = true;
    auto move = std::make_shared<MoveToPointJob>(engine::Vector3(5, 0, 0));
    manager->Assign(move, 0);
    // Paused and begun again twice: each begin starts the retries anew, none is added.
    for (int i = 0; i < 2; ++i) {
        auto urgent = Job("urgent");
        manager->Assign(urgent, 1);
        urgent->Complete();
        Frames(1);
    }
    log.Clear();
    // One second in steps of 0.1 s. A single chain logs about once a step, hence 9 or 10; three
    // begins that each left a chain running would log about 30.
    engine.RunFrames(10, 0.1f);
    const int perTenth = log.Count(engine::LogType::Log, "MoveToPointJob Can't path to target point");
    EXPECT_GE(perTenth, 9);
    EXPECT_LE(perTenth, 10);

    // Two more steps are enough for the surviving chain to try again and find the path, so
    // restarting has not killed the retries.
    agent->simulateNoPath = false;
    engine.RunFrames(2, 0.1f);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_TRUE(move->isMoving);
}

TEST_F(CharacterJobManagerTest, MoveToObjectFollowsAMovingTargetAndStopsWithinReach) {
    engine::SceneObject* target = engine::SceneObject::Create("Target");
    target->transform()->SetPosition({3, 0, 0});
    bool arrived = false;
    auto chase = std::make_shared<MoveToObjectJob>(target->transform(), 0.4f, [&] { arrived = true; });
    manager->Assign(chase, 0);
    ASSERT_TRUE(chase->isMoving);
    // The destination is set within Assign, before any frame has run.
    EXPECT_EQ(agent->destination(), engine::Vector3(3, 0, 0));
    // As fast as the target walks, so the gap of 3 units does not close and no arrival cuts the
    // sequence short.
    agent->speed = 1.0f;

    std::vector<float> destinations;
    for (int frame = 0; frame < 8; ++frame) {  // the target walks away at 1 unit per second
        target->transform()->SetPosition(target->transform()->position() + engine::Vector3(0.25f, 0, 0));
        Frames(1);
        // Two frames make exactly 0.5 s, which is not yet more than half a second; the third makes
        // 0.75 s, when the target has reached 3 + 3 * 0.25 = 3.75. Three frames later it stands at
        // 4.5.
        destinations.push_back(agent->destination().x);
    }
    // A repath once more than half a second has gone by (every third quarter-second frame),
    // aiming where the target is then.
    EXPECT_EQ(destinations, (std::vector<float>{3, 3, 3.75f, 3.75f, 3.75f, 4.5f, 4.5f, 4.5f}));

    // The target stands still from here on and the walker is faster, so it arrives within the 40
    // frames allowed.
    agent->speed = 4.0f;
    ASSERT_TRUE(engine.RunUntil([&] { return arrived; }, 40, 0.25f));
    const float gap = engine::Vector3::Distance(walker->transform()->position(), target->transform()->position());
    // The reach is measured from the agent's rim: its radius plus the 0.4 given to the job.
    EXPECT_LT(gap, agent->radius + 0.4f);
    EXPECT_FALSE(agent->hasPath());

    // A target that is gone completes the job at its begin.
    engine::DestroyImmediate(target);
    auto lost = std::make_shared<MoveToObjectJob>(nullptr);
    manager->Assign(lost, 0);
    EXPECT_EQ(lost->state, JobState::COMPLETED);
}

TEST_F(CharacterJobManagerTest, MoveToPointOffTheMeshGroundsTheCharacterAndRaisesNoPause) {
    engine::LogCapture log;
    walker->debug = true;
    walker->transform()->SetPosition({0, 3, 0});
    agent->simulateOffMesh = true;
    bool paused = false;
    auto move = std::make_shared<MoveToPointJob>(engine::Vector3(4, 0, 0), 0.1f, nullptr, [&] { paused = true; });
    manager->Assign(move, 0);
    // The character is put down from height 3 to the ground within Assign, with no frame in
    // between.
    EXPECT_EQ(walker->transform()->position(), engine::Vector3(0, 0, 0));
    EXPECT_TRUE(log.Contains("MoveToPointJob found agent was not on the navmesh?"));
    manager->Assign(Job("urgent"), 1);
    EXPECT_FALSE(paused);  // off the mesh a pause goes unreported

    manager->CancelAllJobs();
    agent->simulateOffMesh = false;
    // This form takes a direction in place of a reach: on arrival the character turns to face
    // along +z.
    auto home = std::make_shared<MoveToPointJob>(engine::Vector3(2, 0, 0), engine::Vector3(0, 0, 1));
    manager->Assign(home, 0);
    ASSERT_TRUE(engine.RunUntil([&] { return manager->CurrentJob() == nullptr; }, 40, 0.25f));
    // An empty manager could also mean a cancelled job; the state tells the two apart.
    EXPECT_EQ(home->state, JobState::COMPLETED);
    EXPECT_NEAR(walker->transform()->forward().z, 1.0f, 1e-4f);
}

}  // namespace
