// Onboarding: steps beginning and completing with their delayed messages, the resource and
// move helpers with their bars and arrows, the arrow holder, and the record resuming steps
// (also from damaged records).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/log/Debug.h"
#include "engine/render/Renderer.h"
#include "framework/data/EntityResourceInventory.h"
#include "tests/world/onboarding/OnboardingFixture.h"

namespace worldtest {
namespace {

using Tavik::Core::OnboardingHelperCollectResources;
using Tavik::Core::OnboardingHelperDepositResources;
using Tavik::Core::OnboardingHelperMoveToTarget;
using Tavik::Core::OnboardingResourceHelper;

// Plays small scenes frame by frame and reads back step flags, the message screen, the shown
// arrows and the stored record. Where steps are involved, a test adds them with set-up lambdas
// that run before creation, then calls MakeDatabase, which ends the load and runs the creations
// together; one more frame lets the database start. Begin, Complete and inventory changes act
// within the call, while delayed messages, arrows and distance tests need frames. A default frame
// is 0.25 s, so four make the second a message waits. The record lies in the preference store and
// outlives DestroyAllObjects, so a second scene can resume the first.
class OnboardingTest : public OnboardingFixture<> {
protected:
    // As a member of the derived class it is built after the base fixture and gone before the base
    // destructor destroys the objects, so it covers the test body but not that last clean-up.
    engine::LogCapture log;
};

// ---- Steps and messages ------------------------------------------------------------------

TEST_F(OnboardingTest, AMessageShowsASecondAfterItsBeginOnlyWhileTheStepRuns) {
    UIOnboardingMessage* screen = MakeMessageScreen();
    OnboardingStep* quick = AddStep("quick", "Grab it", [](auto& s) { s.debug = true; });
    OnboardingStep* slow = AddStep("slow", "Walk over", [](auto&) {});
    OnboardingStep* next = AddStep("next", "Then this", [](auto&) {});
    // Completing slow begins next inside the same call, which is why next is running below before
    // another frame has passed.
    slow->automaticNextStep = true;
    slow->nextStep = Tavik::Core::OnboardingStepReference("next");
    MakeDatabase();
    Frames(1);

    quick->Complete();  // not started: nothing
    quick->Begin(nullptr);
    Frames(2);  // 0.5 s
    quick->Complete();
    EXPECT_FALSE(screen->isVisible());
    // These four frames bring the time since Begin to 1.5 s, so the message has come due and has
    // found its step completed.
    Frames(4);
    EXPECT_FALSE(screen->isVisible()) << "a completed step's late message stays away";
    // The brackets show the started and completed flags as they stood on entry. The early Complete
    // logs (False) (False) and the one after Begin logs (True) (False), so a call that changes
    // nothing is still logged.
    EXPECT_EQ(log.Count(engine::LogType::Log, "OnBoarding quick BEGIN (False)"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Log, "OnBoarding quick COMPLETE (False) (False)"), 1);
    EXPECT_EQ(log.Count(engine::LogType::Log, "OnBoarding quick COMPLETE (True) (False)"), 1);

    slow->Begin(nullptr);
    // Three frames make 0.75 s, just short of the delay; the next one reaches 1 s.
    Frames(3);
    EXPECT_FALSE(screen->isVisible());
    Frames(1);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->Message(), "Walk over");
    slow->Complete();
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(next->isRunning());
    // The second of waiting for next counts from its own Begin inside slow's Complete, so it takes
    // four further frames.
    Frames(4);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_EQ(screen->Message(), "Then this");
    EXPECT_FALSE(screen->progressBar->enabled()) << "a message shows without its bar";

    int restarts = 0;
    // Added after the first Begin, so it can count nothing but a second one.
    quick->onStarted.Add([&](engine::Transform*) { ++restarts; });
    quick->Begin(nullptr);
    EXPECT_EQ(restarts, 0) << "a done step never begins again";
}

// ---- Helpers -------------------------------------------------------------------------------

TEST_F(OnboardingTest, ResourceHelpersFillTheirBarAndCompleteAtTheAmount) {
    struct Case {
        bool deposit;
        std::vector<float> bars;  // after each of three moves of one wood
    };
    // Each bar is read right after a move. A collect bar shows the amount before the gain, so the
    // third wood completes the step with the bar at 2/3; a deposit bar includes the wood just
    // taken and ends at 1.
    const Case cases[] = {{false, {0, 1 / 3.0f, 2 / 3.0f}}, {true, {1 / 3.0f, 2 / 3.0f, 1}}};
    UIOnboardingMessage* screen = MakeMessageScreen();
    for (const Case& c : cases) {
        const std::string type = c.deposit ? "deposit" : "collect";
        // Taking the helper by its common base lets one set-up serve both kinds.
        auto setup = [](OnboardingStep&, OnboardingResourceHelper& h) {
            h.resource = ResourceReference("wood");
            h.amountRequired = 3;
        };
        OnboardingStep* step = c.deposit
                                   ? AddStep<OnboardingHelperDepositResources>(type, "Move wood", setup)
                                   : AddStep<OnboardingHelperCollectResources>(type, "Move wood", setup);
        MakeDatabase();
        Frames(1);
        EntityResourceInventory& backpack = *player->resourceInventory;
        // Counting must start at Begin: the 5 wood gained here would already exceed the 3
        // required, and the one consumed would put a deposit a third ahead. The 4 left over also
        // give the deposit row enough for its three moves.
        backpack.AddAmount(ResourceReference("wood"), 5);  // before the step: not counted
        backpack.ConsumeAmount(ResourceReference("wood"), 1);
        step->Begin(nullptr);
        std::vector<float> bars;
        for (int i = 0; i < 3; ++i) {
            // Tested before each move, so at i = 2 two wood have moved and the step is still open;
            // the third move has to complete it.
            EXPECT_FALSE(step->isCompleted) << type << " " << i;
            backpack.AddAmount(ResourceReference("apple"), 1);  // another resource
            if (c.deposit)
                backpack.ConsumeAmount(ResourceReference("wood"), 1);
            else
                backpack.AddAmount(ResourceReference("wood"), 1);
            // No frame passes between the move and this reading, so the bar has to be updated
            // within the inventory call.
            bars.push_back(screen->progressBar->fillAmount());
        }
        EXPECT_TRUE(step->isCompleted) << type;
        ASSERT_EQ(bars.size(), c.bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i)
            EXPECT_NEAR(bars[i], c.bars[i], 1e-6f) << type << " " << i;
        EXPECT_TRUE(screen->progressBar->enabled());
    }
}

TEST_F(OnboardingTest, NothingRequiredIsAFullBarAndMissingPiecesAreSkipped) {
    OnboardingResourceHelper* helper = nullptr;
    engine::Transform* post = MakeTarget("Post", {5, 0, 0});
    OnboardingStep* step =
        AddStep<OnboardingHelperCollectResources>("free", "Nothing to do", [&](auto&, auto& h) {
            h.resource = ResourceReference("wood");
            h.amountRequired = 0;
            h.target = post;
            helper = &h;
        });
    OnboardingStep* walk =
        AddStep<OnboardingHelperMoveToTarget>("walk", "", [&](auto&, auto& h) { h.target = post; });
    MakeDatabase();
    Frames(1);
    // With 0 required, a plain ratio of moved to required would be 0/0; the helper has to answer 1
    // instead.
    EXPECT_FLOAT_EQ(helper->GetPercentage(), 1.0f);

    // No screen, no arrow holder: begins, gains and completions go on without them.
    step->Begin(nullptr);
    walk->Begin(nullptr);
    player->resourceInventory->AddAmount(ResourceReference("wood"), 1);
    // Five frames are 1.25 s, long enough for the delayed message to come due while there is no
    // screen to show it.
    Frames(5);
    EXPECT_TRUE(step->isCompleted);
    EXPECT_FALSE(walk->isCompleted);

    // A holder but no player: the distance test never holds.
    HelpArrow* arrows = MakeArrows();
    // localPlayer is static, so it is kept here and put back before the last check.
    const engine::Ref<Tavik::Core::BasePlayerCharacter> kept = Tavik::Core::BasePlayerCharacter::localPlayer;
    // The player stands exactly on the target, at distance 0, so the missing local player is what
    // holds the step open.
    player->transform()->SetPosition({5, 0, 0});
    Tavik::Core::BasePlayerCharacter::localPlayer = nullptr;
    // A running step may begin again, unlike a done one. This time a holder exists, so the step
    // gets its arrow.
    walk->Begin(nullptr);
    Frames(2);
    EXPECT_FALSE(walk->isCompleted);
    EXPECT_EQ(arrows->shown().size(), 1u);
    Tavik::Core::BasePlayerCharacter::localPlayer = kept;
    Frames(1);
    EXPECT_TRUE(walk->isCompleted);
    EXPECT_TRUE(arrows->shown().empty());
}

TEST_F(OnboardingTest, AMoveStepCompletesInTheLateFrameThePlayerComesNearAndItsArrowGoes) {
    HelpArrow* arrows = MakeArrows();
    engine::Transform* post = MakeTarget("Post", {10, 0, 0});
    OnboardingStep* walk =
        AddStep<OnboardingHelperMoveToTarget>("walk", "", [&](auto&, auto& h) { h.target = post; });
    MakeDatabase();
    Frames(1);
    walk->Begin(nullptr);
    Frames(1);
    ASSERT_EQ(arrows->shown().size(), 1u);
    // Copied out because the entry leaves shown() on completion; the reference then tests false
    // once the arrow itself is destroyed.
    const engine::Ref<engine::SceneObject> arrow = arrows->shown()[0].arrow;
    // 7.9 leaves 2.1 units to the post and 8.1 leaves 1.9, so the two positions enclose the
    // completion distance from both sides.
    player->transform()->SetPosition({7.9f, 0, 0});
    Frames(1);
    EXPECT_FALSE(walk->isCompleted);
    player->transform()->SetPosition({8.1f, 0, 0});
    Frames(1);
    EXPECT_TRUE(walk->isCompleted);
    EXPECT_TRUE(arrows->shown().empty());
    EXPECT_FALSE(arrow) << "destroyed at the end of that frame";
}

// ---- Arrows ------------------------------------------------------------------------------

TEST_F(OnboardingTest, ArrowsHideNearTheirTargetPointAtItAndGoWithTheirTarget) {
    HelpArrow* arrows = MakeArrows();
    engine::Transform* near = MakeTarget("Near", {2, 0, 0});
    engine::Transform* far = MakeTarget("Far", {0, 0, -10});
    // The completion test of an arrow. It stays false here, so an arrow can go only through the
    // loss of its target.
    auto never = [] { return false; };
    HelpArrow::Show("near", near, never);
    HelpArrow::Show("far", far, never, engine::Color(1, 0, 0, 1));
    HelpArrow::Show("far", far, never);  // same frame: a second arrow
    Frames(1);
    ASSERT_EQ(arrows->shown().size(), 3u);
    HelpArrow::Show("far", far, never);  // shown already: nothing
    Frames(1);
    ASSERT_EQ(arrows->shown().size(), 3u);

    // shown() keeps the order of the calls: 0 is near, 1 the red far arrow, 2 the second far
    // arrow.
    engine::SceneObject* nearArrow = arrows->shown()[0].arrow.Get();
    engine::SceneObject* farArrow = arrows->shown()[1].arrow.Get();
    EXPECT_FALSE(nearArrow->activeSelf()) << "within 3 units";
    EXPECT_TRUE(farArrow->activeSelf());
    // From the holder at the origin to (0, 0, -10) the unit direction is (0, 0, -1).
    const engine::Vector3 facing = farArrow->transform()->forward();
    EXPECT_NEAR(facing.z, -1, 1e-4f);
    EXPECT_EQ(farArrow->GetComponentInChildren<engine::Renderer>(true)->material()->color(),
              engine::Color(1, 0, 0, 1));
    // At 4 units the target is past the 3-unit limit, so the hidden arrow must come back and turn
    // towards +z.
    near->SetPosition({0, 0, 4});
    Frames(1);
    EXPECT_TRUE(nearArrow->activeSelf());
    EXPECT_NEAR(nearArrow->transform()->forward().z, 1, 1e-4f);

    // A target gone takes its arrows with it, without their completion.
    const engine::Ref<engine::SceneObject> orphan(farArrow);
    engine::Destroy(far->sceneObject());
    // Destroy takes effect at the end of a frame, so the second frame gives the arrows time to
    // notice. Both far arrows go, which takes the count from 3 to 1.
    Frames(2);
    EXPECT_EQ(arrows->shown().size(), 1u);
    EXPECT_FALSE(orphan);
}

// ---- The record --------------------------------------------------------------------------

TEST_F(OnboardingTest, TheRecordResumesRunningStepsAndTheFirstStepMayBeginTwice) {
    OnboardingStep* first = AddStep("first", "", [](auto&) {});
    OnboardingStep* done = AddStep("done", "", [](auto&) {});
    MakeDatabase("first", true);
    Frames(1);
    EXPECT_TRUE(first->isRunning());
    // The record lists the steps in database order and includes those that have not begun.
    EXPECT_EQ(StepsRecord(), R"([{"type":"first","isStarted":true,"isCompleted":false},)"
                             R"({"type":"done","isStarted":false,"isCompleted":false}])");
    // Both calls must reach the record by themselves, as no frame runs before the objects are
    // destroyed.
    done->Begin(nullptr);
    done->Complete();
    DestroyAllObjects();

    int begins = 0;
    // The listener has to be in place before MakeDatabase, because a recorded step is resumed
    // during that call, ahead of the first-step begin in the next frame.
    OnboardingStep* again = AddStep(
        "first", "", [&](OnboardingStep& s) { s.onStarted.Add([&](engine::Transform*) { ++begins; }); });
    OnboardingStep* doneAgain = AddStep("done", "", [](auto&) {});
    MakeDatabase("first", true);
    Frames(1);
    EXPECT_TRUE(again->isRunning());
    EXPECT_TRUE(doneAgain->isCompleted);
    EXPECT_EQ(begins, 2) << "resumed, then begun as the first step";
    EXPECT_FALSE(OnboardingDatabase::isAllOnboardingCompleted());
    again->Complete();
    EXPECT_TRUE(OnboardingDatabase::isAllOnboardingCompleted());
}

TEST_F(OnboardingTest, ADamagedRecordIsIgnoredWhereItIsDamaged) {
    struct Case {
        const char* stored;
        bool started;
        int errors;
    };
    // A record costs at most one error: the two stray elements of the second row log one between
    // them, and the good element after them still starts the step. An unknown or absent type is
    // passed over silently.
    const Case cases[] = {
        {R"({"type":"a","isStarted":true})", false, 1},         // not a list
        {R"([1,"a",{"type":"a","isStarted":true}])", true, 1},  // elements that are not objects
        {R"([{"type":"a","isStarted":"yes"}])", false, 1},      // a flag that is not a boolean
        {R"([{"type":"gone","isStarted":true},{"isStarted":true}])", false, 0},  // no such step
        {"not json", false, 1},
        {"[]", false, 0},
    };
    for (const Case& c : cases) {
        // Stored before MakeDatabase, which reads it during creation; the step flag can therefore
        // be checked without running a frame.
        engine::PreferenceStore::Current().SetString("onboarding.steps", c.stored);
        log.Clear();
        OnboardingStep* step = AddStep("a", "", [](auto&) {});
        MakeDatabase();
        EXPECT_EQ(step->isStarted, c.started) << c.stored;
        EXPECT_EQ(log.Count(engine::LogType::Error), c.errors) << c.stored;
        // Each row gets a new step and database, and after the last row no database is left for
        // the check below.
        DestroyAllObjects();
    }
    EXPECT_TRUE(OnboardingDatabase::isAllOnboardingCompleted()) << "no database";
    MakeDatabase();
    EXPECT_TRUE(OnboardingDatabase::isAllOnboardingCompleted()) << "no steps";
}

}  // namespace
}  // namespace worldtest
