// Animator: states, clip events, parameters and transitions, bones, the IK pass, and its place
// in the frame.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/Methods.h"
#include "engine/log/Debug.h"
#include "engine/loop/Engine.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/serialization/RecordJson.h"
#include "tests/support/EngineFixture.h"

namespace engine {
namespace {

// Shared record of what the event handlers did, in call order. The handlers are reached by name
// from clip events, so they report through this global instead of a return value. The fixture
// clears it before each test, and Take() empties it between expectations.
std::vector<std::string> journal;

// Receives clip events by name and writes them to the journal.
struct EventReceiver : Component {
    // Null in most tests, so the hide event is just recorded. When set, the handler calls Play on
    // that animator from inside the Update that is raising the event, which lets a test change
    // state in the middle of a frame's events.
    Animator* playOnHide = nullptr;
    void OnShowAnimationFinished() { journal.push_back("show-finished"); }
    void OnHideAnimationFinished() {
        journal.push_back("hide-finished");
        if (playOnHide) playOnHide->Play("Idle", -1, 0.0f);
    }
    void Mark(std::string what) { journal.push_back(what); }
    void Count(int n) { journal.push_back("count " + std::to_string(n)); }
};

// A second receiver of the same operation: every component that has it is called.
struct SecondReceiver : Component {
    // The prefix tells the two receivers apart in the journal, so a test can see both that each
    // was called and in which order.
    void Mark(std::string what) { journal.push_back("second " + what); }
};

}  // namespace
}  // namespace engine

// A clip event carries its target as a plain name, so each handler is registered here by class and
// method. Mark is registered once per class; that is how one "Mark" event can reach both
// receivers. An event name that no component answers to ends in a logged error.
ENGINE_METHOD(engine::EventReceiver, OnShowAnimationFinished);
ENGINE_METHOD(engine::EventReceiver, OnHideAnimationFinished);
ENGINE_METHOD(engine::EventReceiver, Mark);
ENGINE_METHOD(engine::EventReceiver, Count);
ENGINE_METHOD(engine::SecondReceiver, Mark);

namespace engine {
namespace {

// Adds a "Mark" event whose string shows up in the journal. It returns the event by reference so
// that the caller can adjust it in the same expression, for example to make its time normalized.
AnimationEvent& Mark(AnimationClip& clip, float seconds, std::string what) {
    AnimationEvent& e = clip.AddEvent(seconds, "Mark");
    e.stringParameter = std::move(what);
    return e;
}

// A screen-like controller: "Show" and "Hide" end with their finished events, "Idle" rests,
// and a second layer holds "Wave".
std::unique_ptr<AnimatorController> ScreenController() {
    // "Idle" is the first state added and is the one a fresh animator rests in. States added
    // without a layer index go to layer 0. "Wave" names layer 1, so AddLayer has to come before
    // it. Both finished events sit at 0.5 s in clips of 0.5 s, exactly on the end, so they also
    // check that the end itself counts as reached.
    auto c = std::make_unique<AnimatorController>();
    c->name = "Screen";
    c->AddClip("ShowClip", 0.5f).AddEvent(0.5f, "OnShowAnimationFinished");
    c->AddClip("HideClip", 0.5f).AddEvent(0.5f, "OnHideAnimationFinished");
    c->AddClip("IdleClip", 1.0f, true);
    c->AddClip("WaveClip", 2.0f);
    c->AddState("Idle", "IdleClip");
    c->AddState("Show", "ShowClip");
    c->AddState("Hide", "HideClip").tag = "Closing";
    c->AddLayer("Upper Body", 0.5f);
    c->AddState("Wave", "WaveClip", 1);
    return c;
}

// Gives each test its own controller, object, receiver and animator. The fixture owns the
// controller and hands the animator a raw pointer to it, so a test may go on editing the
// controller. Tests that do so call Rebind before they use what they added.
class AnimatorTest : public engine::testing::EngineFixture {
protected:
    void SetUp() override {
        journal.clear();
        object = SceneObject::Create("Screen");
        receiver = object->AddComponent<EventReceiver>();
        animator = object->AddComponent<Animator>();
        animator->runtimeAnimatorController = controller.get();
    }
    // Hands over the journal and leaves it empty, so the next expectation sees just the calls made
    // since this one.
    std::vector<std::string> Take() { return std::exchange(journal, {}); }

    std::unique_ptr<AnimatorController> controller = ScreenController();
    SceneObject* object = nullptr;
    EventReceiver* receiver = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, PlaySwitchesTheFirstLayerThatHasTheStateAndReportsIt) {
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));  // the default state
    animator->Play("Hide");
    // 0.25 s into a clip of 0.5 s gives the normalized time 0.5 expected below.
    animator->Update(0.25f);
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Hide"));
    // A state answers to its short name and also to the name prefixed with its layer.
    EXPECT_TRUE(info.IsName("Base Layer.Hide"));
    EXPECT_TRUE(info.IsTag("Closing"));
    EXPECT_FALSE(info.loop);
    EXPECT_FLOAT_EQ(info.length, 0.5f);
    EXPECT_NEAR(info.normalizedTime, 0.5f, 1e-5f);

    animator->Play("Wave");  // only the second layer has it
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(1).IsName("Wave"));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    EXPECT_TRUE(animator->HasState("Wave"));
    // Without a layer, HasState searches all layers and finds "Wave" on layer 1. Limited to layer
    // 0, it must not.
    EXPECT_FALSE(animator->HasState("Wave", 0));
    EXPECT_TRUE(animator->HasState(1, Animator::StringToHash("Wave")));
    EXPECT_EQ(animator->GetLayerIndex("Upper Body"), 1);
    EXPECT_FLOAT_EQ(animator->GetLayerWeight(1), 0.5f);
}

TEST_F(AnimatorTest, NormalizedTimeKeepsRestartsOrStartsAtTheGivenPoint) {
    animator->Play("Show");
    // 0.2 s of a 0.5 s clip is 0.4, the value that the second Play without a start time must leave
    // alone.
    animator->Update(0.2f);
    animator->Play("Show");  // already playing: the time is kept
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.4f, 1e-5f);
    animator->Play("Show", 0, -1.0f);  // a negative start means the start
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    // The start time is a fraction of the clip, not seconds: 0.5 is 0.25 s into "Show". No Update
    // lies between Play and the check, so Play itself has to set the time.
    animator->Play("Show", 0, 0.5f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.5f, 1e-5f);
}

TEST_F(AnimatorTest, AnUnknownStateOrAMissingControllerIsAWarningAndChangesNothing) {
    LogCapture log;
    animator->Play("Show");
    animator->Play("Nope");
    // The repeat is deliberate: two failed calls for the same name must leave one warning, and
    // "Show" must stay the current state.
    animator->Play("Nope");
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    EXPECT_EQ(log.Count(LogType::Warning, "'Nope' could not be found"), 1);

    // With no controller, both Play and Update have nothing to act on. They must return without a
    // crash, state info comes back with an empty name, and the two calls together log one warning.
    animator->runtimeAnimatorController = nullptr;
    animator->Play("Show");
    animator->Update(1.0f);
    EXPECT_FALSE(animator->isInitialized());
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).name.empty());
    EXPECT_EQ(log.Count(LogType::Warning, "has no controller"), 1);
}

TEST_F(AnimatorTest, EventsFireWhenTheClipTimeCrossesThemInOrderAlsoSeveralInOneFrame) {
    // The events are added out of time order on purpose. They must fire by clip time, not by the
    // order in which they were added.
    AnimationClip& clip = controller->AddClip("Steps", 1.0f);
    Mark(clip, 0.75f, "c");
    Mark(clip, 0.0f, "start");
    Mark(clip, 0.25f, "a");
    Mark(clip, 0.5f, "b").timeIsNormalized = true;  // 0.5 of 1 s
    Mark(clip, 1.0f, "end");
    controller->AddState("Steps", "Steps");
    // The animator already had this controller before the clip and state were added, so it is
    // rebound before the new state is played.
    animator->Rebind();

    animator->Play("Steps", -1, 0.0f);
    // The event at 0 s fires on the first update after a start from 0, so the first step includes
    // its starting point.
    animator->Update(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start"}));
    animator->Update(0.15f);  // reaches 0.25 exactly
    EXPECT_EQ(Take(), (std::vector<std::string>{"a"}));
    // The step starts at 0.25, where "a" has already fired, and "a" must not fire again. A later
    // step therefore excludes its start and includes its end.
    animator->Update(0.6f);  // 0.25 .. 0.85 crosses two
    EXPECT_EQ(Take(), (std::vector<std::string>{"b", "c"}));
    // A step of no length crosses nothing, so it raises nothing, wherever the clip stands.
    animator->Update(0.0f);
    EXPECT_TRUE(Take().empty());
    // 0.85 + 0.15 reaches the end at 1.0 and raises "end". The clip does not loop, so the further
    // 0.5 s stays at the end and must not raise it a second time.
    animator->Update(0.15f);  // the end, once
    animator->Update(0.5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"end"}));
}

TEST_F(AnimatorTest, EventsOfALoopingClipFireOnEveryLoop) {
    AnimationClip& clip = controller->AddClip("Pulse", 0.5f, true);
    Mark(clip, 0.25f, "beat");
    controller->AddState("Pulse", "Pulse");
    animator->Rebind();
    animator->Play("Pulse");
    // The first pass crosses the event at 0.25 s once.
    animator->Update(0.3f);
    EXPECT_EQ(Take().size(), 1u);
    animator->Update(1.2f);  // 0.3 .. 1.5 crosses 0.75 and 1.25
    EXPECT_EQ(Take().size(), 2u);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).loop);
    // Normalized time counts whole loops and is not wrapped to 0..1: 0.3 + 1.2 = 1.5 s, divided by
    // the clip's 0.5 s, is 3.0.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 3.0f, 1e-4f);
}

TEST_F(AnimatorTest, PlayingAStateAgainFromTheStartRaisesItsEventsAgain) {
    animator->Play("Show", -1, 0.0f);
    // Time runs through engine frames here, not through direct calls to Update. The 0.5 s are
    // split into steps of 0.1 s, and the event on the end must still come exactly once.
    engine.RunFor(0.5f, 0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"show-finished"}));
    engine.RunFor(0.5f, 0.1f);
    EXPECT_TRUE(Take().empty());
    // The explicit start of 0 matters. Without a start time, Play on the state already playing
    // would keep its time at the end, and the event would not come again.
    animator->Play("Show", -1, 0.0f);
    engine.RunFor(0.5f, 0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"show-finished"}));
}

TEST_F(AnimatorTest, PlayCutsOffTheEventsThePreviousStateStillHadToRaise) {
    // A hide cut off by an instant "Idle" before its end never reports its end.
    animator->Play("Hide", -1, 0.0f);
    // Stops at 0.3 s, short of the finished event at 0.5 s.
    animator->Update(0.3f);
    animator->Play("Idle", -1, 0.0f);
    // This long step would have passed the end of "Hide". Since "Idle" has replaced it and has no
    // events, the journal stays empty.
    animator->Update(1.0f);
    EXPECT_TRUE(Take().empty());

    // An event that plays another state stops the rest of the frame's events of the old one.
    AnimationClip& clip = controller->AddClip("Chain", 1.0f);
    clip.AddEvent(0.2f, "OnHideAnimationFinished");
    Mark(clip, 0.4f, "too late");
    controller->AddState("Chain", "Chain");
    animator->Rebind();
    // From here on the event at 0.2 s calls Play("Idle") while Update is still working through the
    // step from 0 to 0.5 s. The mark at 0.4 s falls in that same step but belongs to the state
    // that was just left, so it must be dropped.
    receiver->playOnHide = animator;
    animator->Play("Chain", -1, 0.0f);
    animator->Update(0.5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"hide-finished"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, EventsPassTheirArgumentAndReachEveryComponentThatHasTheOperation) {
    // Added after the EventReceiver from SetUp. The expected "x" before "second x" shows that the
    // components are called in the order they were added.
    object->AddComponent<SecondReceiver>();
    AnimationClip& clip = controller->AddClip("Args", 1.0f);
    Mark(clip, 0.1f, "x");
    // The registered method takes an int, so it receives the event's intParameter; Mark takes a
    // string and receives stringParameter.
    clip.AddEvent(0.2f, "Count").intParameter = 7;
    controller->AddState("Args", "Args");
    animator->Rebind();
    animator->Play("Args");
    animator->Update(0.5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"x", "second x", "count 7"}));
}

TEST_F(AnimatorTest, AnEventWhoseOperationNoComponentHasIsLoggedOnceAsAnError) {
    LogCapture log;
    AnimationClip& clip = controller->AddClip("Broken", 0.2f, true);
    clip.AddEvent(0.1f, "NobodyHasThis");
    controller->AddState("Broken", "Broken");
    animator->Rebind();
    animator->Play("Broken");
    animator->Update(1.0f);  // five loops, five firings
    EXPECT_EQ(log.Count(LogType::Error, "NobodyHasThis"), 1);
    // The second count has no text filter, so it also rules out any other error raised by the five
    // firings at 0.1, 0.3, 0.5, 0.7 and 0.9 s.
    EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(AnimatorTest, AnEventThatDestroysTheObjectEndsTheUpdateSafely) {
    struct Destroyer : Component {
        void Boom() { DestroyImmediate(sceneObject()); }
    };
    // A registration at namespace scope could not name a struct local to this test, so it is added
    // by hand under the type and the event's function name. It must be in place before the clip
    // raises "Boom".
    Methods::Add(typeid(Destroyer), "Boom", &detail::InvokeMethod<Destroyer, &Destroyer::Boom>);
    object->AddComponent<Destroyer>();
    AnimationClip& clip = controller->AddClip("Boom", 1.0f);
    clip.AddEvent(0.1f, "Boom");
    Mark(clip, 0.2f, "after");
    controller->AddState("Boom", "Boom");
    animator->Rebind();
    // The animator is destroyed in the middle of its own Update, after which the raw pointer must
    // not be used. The Ref turns false once its object is gone, so the test can still ask about
    // it.
    Ref<Animator> handle(animator);
    animator->Play("Boom");
    animator->Update(0.5f);
    EXPECT_FALSE(handle);
    // The mark at 0.2 s lies within the same 0.5 s step, but nothing more may be raised once the
    // object is gone.
    EXPECT_TRUE(Take().empty());
}

// ---- parameters and transitions --------------------------------------------------------------

struct TransitionCase {
    const char* label;
    AnimatorControllerParameterType type;
    AnimatorConditionMode mode;
    float threshold;
    float value;  // written with the setter of the type (bool: value != 0)
    bool fires;
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a row instead of its
// raw bytes.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.label; }

// WithParamInterface adds GetParam to the existing fixture, so each row runs as a test of its own
// with a fresh controller and animator.
class AnimatorTransitionTest : public AnimatorTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(AnimatorTransitionTest, ConditionDecidesTheSwitch) {
    const TransitionCase& c = GetParam();
    controller->AddParameter("p", c.type);
    // The transition has neither an exit time nor a duration set, so one short update is enough to
    // decide it and to complete the switch.
    controller->AddTransition("Idle", "Show").When(c.mode, "p", c.threshold);
    animator->Rebind();
    switch (c.type) {
        case AnimatorControllerParameterType::Float:
            animator->SetFloat("p", c.value);
            break;
        case AnimatorControllerParameterType::Int:
            animator->SetInteger("p", static_cast<int>(c.value));
            break;
        case AnimatorControllerParameterType::Bool:
            animator->SetBool("p", c.value != 0.0f);
            break;
        case AnimatorControllerParameterType::Trigger:
            // A trigger is either set or left alone. The row with value 0 skips the call, so the
            // trigger keeps its unset state.
            if (c.value != 0.0f) animator->SetTrigger("p");
            break;
    }
    animator->Update(0.01f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"), c.fires) << c.label;
}

using PT = AnimatorControllerParameterType;
using CM = AnimatorConditionMode;
// The rows pin the edges as well as the plain cases: 0.5 against a threshold of 0.5 shows that
// Greater is strict. The last row writes true to a bool and compares it with 0; read as a number,
// 1 > 0 would hold, but a mode that does not suit the type must not fire.
INSTANTIATE_TEST_SUITE_P(
    Conditions, AnimatorTransitionTest,
    ::testing::Values(TransitionCase{"float greater", PT::Float, CM::Greater, 0.5f, 0.6f, true},
                      TransitionCase{"float not greater", PT::Float, CM::Greater, 0.5f, 0.5f, false},
                      TransitionCase{"float less", PT::Float, CM::Less, 0.5f, 0.4f, true},
                      TransitionCase{"int equals", PT::Int, CM::Equals, 3.0f, 3.0f, true},
                      TransitionCase{"int not equals", PT::Int, CM::Equals, 3.0f, 2.0f, false},
                      TransitionCase{"int not-equal", PT::Int, CM::NotEqual, 3.0f, 2.0f, true},
                      TransitionCase{"bool if", PT::Bool, CM::If, 0.0f, 1.0f, true},
                      TransitionCase{"bool if, false", PT::Bool, CM::If, 0.0f, 0.0f, false},
                      TransitionCase{"bool ifnot", PT::Bool, CM::IfNot, 0.0f, 0.0f, true},
                      TransitionCase{"trigger set", PT::Trigger, CM::Trigger, 0.0f, 1.0f, true},
                      TransitionCase{"trigger unset", PT::Trigger, CM::Trigger, 0.0f, 0.0f, false},
                      TransitionCase{"greater on a bool never holds", PT::Bool, CM::Greater, 0.0f, 1.0f, false}));

TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    controller->AddParameter("Buy", PT::Trigger);
    controller->AddTransition(std::string(AnimatorStateTransition::kAnyState), "Show").When(CM::Trigger, "Buy");
    animator->Rebind();
    animator->SetTrigger("Buy");
    // Until a transition uses it, a set trigger reads as true through GetBool. The same read after
    // the update shows that it was consumed.
    EXPECT_TRUE(animator->GetBool("Buy"));
    animator->Update(0.01f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    EXPECT_FALSE(animator->GetBool("Buy"));
    // Not set again: the any-state transition does not restart the state.
    animator->Update(0.1f);
    // 0.1 s of the 0.5 s clip is 0.2. The 0.01 s of the update that made the switch is not carried
    // into the new state, or this would read 0.22.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);

    animator->SetTrigger("Buy");
    // Set and reset with no update in between: the transition never sees the trigger, so "Idle"
    // stays.
    animator->ResetTrigger("Buy");
    animator->Play("Idle");
    animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
}

TEST_F(AnimatorTest, ExitTimeWaitsForTheStateToReachItAndACrossfadeSwitchesAtItsEnd) {
    controller->AddTransition("Show", "Idle").hasExitTime = true;  // exit at 1, no conditions
    AnimatorStateTransition& fade = controller->AddTransition("Idle", "Hide");
    // The condition refers to its parameter by name, so it may be written before "close" is
    // declared below, as long as both are there by the time of Rebind.
    fade.When(CM::If, "close");
    fade.duration = 0.3f;
    controller->AddParameter("close", PT::Bool);
    animator->Rebind();

    animator->Play("Show", -1, 0.0f);
    // 0.4 s of 0.5 s is 0.8, short of the exit time of 1, so the transition has to wait even
    // though it has no conditions.
    animator->Update(0.4f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
    animator->Update(0.1f);  // reaches the end: the finished event, then the switch
    EXPECT_EQ(Take(), (std::vector<std::string>{"show-finished"}));
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));

    animator->SetBool("close", true);
    // This update starts the crossfade. "Idle" remains the current state and "Hide" is reported as
    // the next one until the fade ends.
    animator->Update(0.1f);
    EXPECT_TRUE(animator->IsInTransition(0));
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo(0).IsName("Hide"));
    // The update that started the fade does not count toward its 0.3 s. After this step 0.2 s have
    // passed, so "Idle" is still current; the 0.1 s that follows completes the fade and makes the
    // switch.
    animator->Update(0.2f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator->Update(0.1f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Hide"));
    EXPECT_FALSE(animator->IsInTransition(0));
}

TEST_F(AnimatorTest, UndeclaredParametersAreKeptWithOneWarning) {
    LogCapture log;
    animator->SetBool("magnet", true);
    animator->SetBool("magnet", true);
    EXPECT_TRUE(animator->GetBool("magnet"));
    // A value set under an undeclared name can be read back, but it does not become a parameter of
    // the controller.
    EXPECT_FALSE(animator->HasParameter("magnet"));
    EXPECT_EQ(log.Count(LogType::Warning, "'magnet' does not exist"), 1);
}

TEST_F(AnimatorTest, ReenablingStartsOverUnlessTheStateIsKept) {
    controller->AddParameter("Speed", PT::Float).defaultFloat = 1.0f;
    animator->Rebind();
    animator->Play("Show");
    animator->SetFloat("Speed", 3.0f);
    // Without keepAnimatorStateOnDisable, going off and on again drops both the played state and
    // the written value. "Speed" returns from 3 to its declared default of 1.
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(animator->GetFloat("Speed"), 1.0f);

    animator->keepAnimatorStateOnDisable = true;
    animator->Play("Show");
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Show"));
}

TEST_F(AnimatorTest, AControllerAuthoredInJsonPlaysItsStatesAndEvents) {
    AnimatorController authored;
    // "Show" is listed first, so the default state must come from defaultState and not from the
    // order. "Idle" names no clip, which a resting state may do. The event's normalized time of
    // 1.0 on a 0.4 s clip means 0.4 s.
    const char* text = R"({
        "parameters": [{"name": "open", "type": "Bool"}],
        "layers": [{"name": "Base Layer", "defaultState": "Idle",
                    "states": [{"name": "Show", "clip": "ShowClip"}, {"name": "Idle"}],
                    "transitions": [{"from": "Idle", "to": "Show",
                                     "conditions": [{"mode": "If", "parameter": "open"}]}]}],
        "animationClips": [{"name": "ShowClip", "length": 0.4,
                            "events": [{"time": 1.0, "timeIsNormalized": true,
                                        "functionName": "OnShowAnimationFinished"}]}]
    })";
    ASSERT_TRUE(RecordJson::FromText(text, authored).ok());
    animator->runtimeAnimatorController = &authored;
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    animator->SetBool("open", true);
    // The first update takes the transition to "Show"; the second plays the whole 0.4 s and
    // reaches the event on the end.
    animator->Update(0.1f);
    animator->Update(0.4f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"show-finished"}));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.4f);
}

// ---- the frame, bones, IK ------------------------------------------------------------------------

TEST_F(AnimatorTest, FramesAdvanceEnabledAnimatorsByScaledTimeTimesSpeed) {
    animator->Play("Show", -1, 0.0f);
    engine.Step(0.1f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
    animator->speed = 0.0f;  // frozen: no time, no events
    engine.RunFrames(10, 0.1f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.2f, 1e-4f);
    animator->speed = 2.0f;
    // At speed 2 a frame of 0.1 s moves the clip by 0.2 s, which is 0.4 of its length: 0.2 + 0.4 =
    // 0.6.
    engine.Step(0.1f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.6f, 1e-4f);
    // Needed so that enabling the animator again resumes at 0.6 and does not start over in "Idle".
    animator->keepAnimatorStateOnDisable = true;
    animator->SetEnabled(false);
    engine.RunFrames(10, 0.1f);
    EXPECT_TRUE(Take().empty());
    animator->SetEnabled(true);
    // Two frames at speed 2 add 0.4 s to the 0.3 s already played, which passes the end at 0.5 s.
    // The event comes once, although the ten disabled frames before would have been long enough to
    // raise it.
    engine.RunFrames(2, 0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"show-finished"}));
}

TEST_F(AnimatorTest, BonesAreFoundByNameDepthFirst) {
    SceneObject* hips = SceneObject::Create("Hips", object->transform());
    SceneObject* spine = SceneObject::Create("Spine", hips->transform());
    SceneObject* deepHand = SceneObject::Create("Hand_R", spine->transform());
    SceneObject::Create("Hand_R", object->transform());  // a direct child, but later in the walk
    // Maps the bone to an object with a different name. Bones without such an entry are looked up
    // under their own name, as "Hips" and "Spine" are below.
    animator->boneNames.push_back({HumanBodyBones::RightHand, "Hand_R"});

    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Hips), hips->transform());
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Spine), spine->transform());
    // The walk goes down through Hips and Spine before it reaches the object's second child, so
    // the deeper "Hand_R" wins over the direct child of the same name.
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::RightHand), deepHand->transform());
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Head), nullptr);
    SceneObject* head = SceneObject::Create("Head", spine->transform());
    // The lookup just before found no head. Finding it now shows that a miss is not remembered, so
    // bones may be attached later.
    EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Head), head->transform());
    EXPECT_EQ(animator->FindBone("Screen"), nullptr);  // the object itself is not its own bone
}

TEST_F(AnimatorTest, TheIKPassRunsPerIKLayerAfterOnFrameAndBeforeOnLateFrame) {
    // Records the three callbacks in one journal so that their order within a frame can be
    // compared. Inside the IK callback it also writes goals, which the test reads back after the
    // frame.
    struct Hands : Component, AnimatorIKListener {
        void OnFrame() override { journal.push_back("frame"); }
        void OnLateFrame() override { journal.push_back("late"); }
        void OnAnimatorIK(int layer) override {
            journal.push_back("ik " + std::to_string(layer));
            auto* a = GetComponent<Animator>();
            a->SetIKPositionWeight(AvatarIKGoal::LeftHand, 2.0f);
            a->SetIKPosition(AvatarIKGoal::LeftHand, Vector3(1, 2, 3));
        }
    };
    // The pass is switched on for layer 1 alone, so exactly one callback with index 1 is expected
    // and none for layer 0.
    controller->layers[1].iKPass = true;
    animator->Rebind();
    object->AddComponent<Hands>();
    engine.Step(0.1f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"frame", "ik 1", "late"}));
    // The callback wrote a weight of 2; reading 1 shows that weights are clamped.
    EXPECT_FLOAT_EQ(animator->GetIKPositionWeight(AvatarIKGoal::LeftHand), 1.0f);
    EXPECT_FLOAT_EQ(animator->GetIKPosition(AvatarIKGoal::LeftHand).y, 2.0f);
    // A goal that nobody has written keeps a weight of 0, so setting the left hand does not touch
    // the right.
    EXPECT_FLOAT_EQ(animator->GetIKRotationWeight(AvatarIKGoal::RightHand), 0.0f);
}

}  // namespace
}  // namespace engine
