/*
 * Checks how Event calls its handlers while handlers, owners or the event itself change. Add
 * returns a Subscription token, Remove takes that token back, and Invoke calls the handlers in the
 * order they were added. A raise works on the set of handlers it started with, so several tests
 * alter the event from inside a handler and compare what runs now with what runs next time. The
 * last test covers SyncEvent, which is raised and changed from several threads at once.
 */
#include "engine/core/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/log/Debug.h"

namespace engine {
namespace {

// A bare Object to act as the owner of a handler; the tests need nothing from it but its lifetime.
struct Thing : Object {};

TEST(EventTest, RaisesInOrderAddedAndRemoveByToken) {
    Event<int> onValue;
    std::vector<std::string> calls;
    onValue.Add([&](int v) { calls.push_back("a" + std::to_string(v)); });
    Subscription b = onValue.Add([&](int v) { calls.push_back("b" + std::to_string(v)); });
    onValue.Add([&](int v) { calls.push_back("c" + std::to_string(v)); });
    onValue.Invoke(1);
    EXPECT_TRUE(onValue.Remove(b));
    EXPECT_FALSE(onValue.Remove(b));  // already gone
    // A default-constructed token stands for no handler, so removing it reports false.
    EXPECT_FALSE(onValue.Remove(Subscription{}));
    onValue(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "a2", "c2"}));
    EXPECT_EQ(onValue.Count(), 2u);
    onValue.Clear();
    EXPECT_EQ(onValue.Count(), 0u);
    onValue.Invoke(3);  // nothing to call
    EXPECT_EQ(calls.size(), 5u);
}

TEST(EventTest, ATokenOfAnotherEventRemovesNothing) {
    Event<> first, second;
    int calls = 0;
    Subscription token = first.Add([&] { ++calls; });
    second.Add([&] { ++calls; });
    // Both handlers are the first of their event, so a token that held just a position would match
    // here by accident.
    EXPECT_FALSE(second.Remove(token));
    second.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST(EventTest, ChangesDuringARaiseTakeEffectFromTheNextRaise) {
    Event<> onTick;
    std::vector<std::string> calls;
    // Declared before the first handler so that the handler can capture it by reference. It is
    // filled below, before the first raise.
    Subscription second;
    onTick.Add([&] {
        calls.push_back("first");
        // Removing a later handler and adding a new one must not change this raise.
        onTick.Remove(second);
        onTick.Add([&] { calls.push_back("added"); });
    });
    second = onTick.Add([&] { calls.push_back("second"); });
    onTick.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    // This raise adds yet another "added" handler, which again would not run until the raise after
    // it.
    onTick.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

TEST(EventTest, OwnerBoundHandlerIsSkippedAndDroppedOnceTheOwnerIsGone) {
    Event<> onReset;
    auto owner = std::make_unique<Thing>();
    auto doomed = std::make_unique<Thing>();
    int ownerCalls = 0, doomedCalls = 0, freeCalls = 0;
    onReset.Add(owner.get(), [&] { ++ownerCalls; });
    // The first handler destroys the second one's owner mid-raise: the second is skipped.
    onReset.Add([&] { doomed.reset(); });
    onReset.Add(doomed.get(), [&] { ++doomedCalls; });
    onReset.Add([&] { ++freeCalls; });
    onReset.Invoke();
    EXPECT_EQ(doomedCalls, 0);
    // The raise dropped the handler whose owner was destroyed, leaving three of four. Destroying
    // the other owner lowers the count to two at once, without a raise in between.
    EXPECT_EQ(onReset.Count(), 3u);
    owner.reset();
    EXPECT_EQ(onReset.Count(), 2u);
    onReset.Invoke();
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(freeCalls, 2);
    // A new object taking the freed slot does not revive the old handlers.
    auto successor = std::make_unique<Thing>();
    onReset.Invoke();
    EXPECT_EQ(ownerCalls, 1);
    EXPECT_EQ(doomedCalls, 0);
}

TEST(EventTest, AThrowingHandlerIsLoggedAndTheNextStillRuns) {
    LogCapture capture;
    Event<const std::string&> onText;
    std::string seen;
    onText.Add([](const std::string&) { throw std::runtime_error("handler broke"); });
    // Throws something that is not a std::exception. It must be caught and logged as well, which
    // is why the total below is two while just one entry carries the text.
    onText.Add([](const std::string&) { throw 42; });
    onText.Add([&](const std::string& text) { seen = text; });
    onText.Invoke("after");
    EXPECT_EQ(seen, "after");
    EXPECT_EQ(capture.Count(LogType::Exception, "handler broke"), 1);
    EXPECT_EQ(capture.Count(LogType::Exception), 2);
}

TEST(EventTest, AHandlerMayDestroyTheEventThatRaisedIt) {
    auto onDone = std::make_unique<Event<>>();
    int calls = 0;
    // Destroys the event while its own Invoke is still on the stack. The handlers left in that
    // raise must not depend on the event object any more.
    onDone->Add([&] {
        ++calls;
        onDone.reset();
    });
    onDone->Add([&] { ++calls; });  // still runs: the raise walks its own snapshot
    onDone->Invoke();
    EXPECT_EQ(calls, 2);
}

TEST(EventTest, CopiesAreIndependent) {
    Event<> original;
    int calls = 0;
    original.Add([&] { ++calls; });
    Event<> copy = original;
    copy.Add([&] { calls += 10; });
    original.Invoke();
    EXPECT_EQ(calls, 1);
    copy.Invoke();
    // The copy runs the handler it took over and its own, adding 1 and 10 to the 1 from before.
    // The original did not gain the second handler, or its raise would have given 11.
    EXPECT_EQ(calls, 12);
}

TEST(SyncEventTest, RaisedAndChangedFromSeveralThreads) {
    SyncEvent<int> onCount;
    // Handlers run on whichever thread raises the event, so up to four may add to the total at
    // once; it has to be atomic.
    std::atomic<int> total{0};
    onCount.Add([&](int v) { total += v; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                Subscription extra = onCount.Add([](int) {});
                onCount.Invoke(1);
                onCount.Remove(extra);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    // Four threads raise 200 times each with a value of 1. The short-lived extra handlers add
    // nothing, and each is removed again by its own thread, so one handler remains.
    EXPECT_EQ(total.load(), 800);
    EXPECT_EQ(onCount.Count(), 1u);
}

}  // namespace
}  // namespace engine
