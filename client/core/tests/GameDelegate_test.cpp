/*
 * Checks the static event hub: a handler is subscribed as an object plus a member function, and
 * hub functions such as chatRecived raise the events. Subscribed handlers write to the shared list
 * calls, which the tests compare with the expected order. Subscribing returns a handle that ends
 * the subscription when it goes, alone or within a SubscriptionSet. Because the hub is static, a
 * handler left by one test would still be there in the next, so the fixture clears up and checks
 * that none remains.
 */
#include "core/GameDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string> calls;

struct Listener {
    explicit Listener(std::string n) : name(std::move(n)) {}
    virtual ~Listener() = default;
    void onRecivedMassage(const std::string& sender, const std::string& msg) {
        calls.push_back(name + ":" + sender + "/" + msg);
    }
    void other(const std::string&, const std::string&) { calls.push_back(name + ":other"); }
    virtual void onNumberSelection(int index) {
        calls.push_back(name + ":" + std::to_string(index));
    }
    std::string name;
};

struct Seat : Listener {
    using Listener::Listener;
    void onNumberSelection(int index) override {
        calls.push_back(name + ":seat" + std::to_string(index));
    }
};

class GameDelegateTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }
    // Handles go first, then a sweep by object catches entries that no handle in subs covers, for
    // instance after a test stopped early. Only then must the count over the whole hub be zero.
    void TearDown() override {
        subs.clear();
        for (auto* l : {&a, &b, &c}) GameDelegate::unsubscribeAll(l);
        EXPECT_EQ(GameDelegate::handlerCount(), 0u) << "a test left handlers behind";
    }
    Listener a{"a"}, b{"b"}, c{"c"};
    // Declared after the listeners, so it is destroyed before them and its handles never outlive
    // the objects they name.
    SubscriptionSet subs;
};

auto& msg = GameDelegate::onRecivedMassage;

TEST_F(GameDelegateTest, RaiseWithoutHandlersDoesNothing) {
    GameDelegate::chatRecived("s", "m");
    GameDelegate::StartClappingSound();
    EXPECT_TRUE(calls.empty());
}

// Equal subscriptions are not merged: each makes its own entry and its own call.
TEST_F(GameDelegateTest, HandlersRunInSubscriptionOrderAndTwiceWhenSubscribedTwice) {
    subs.add(msg.subscribe(&a, &Listener::onRecivedMassage));
    subs.add(msg.subscribe(&b, &Listener::onRecivedMassage));
    subs.add(msg.subscribe(&a, &Listener::onRecivedMassage));
    GameDelegate::chatRecived("7", "{}");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7/{}", "b:7/{}", "a:7/{}"}));
}

// An entry matches only if both object and operation are equal, and the search favours the latest
// one. From a, b, a, a:other the first case drops the third entry, which leaves a, b, a:other;
// dropping the first would have given b, a, a:other.
TEST_F(GameDelegateTest, UnsubscribeRemovesTheLastEqualEntryOnly) {
    struct Case {
        const char* what;
        void (Listener::*operation)(const std::string&, const std::string&);
        Listener* object;
        std::vector<std::string> expected;
    } cases[] = {
        {"last equal entry", &Listener::onRecivedMassage, &a, {"a:s/m", "b:s/m", "a:other"}},
        {"same object, other operation", &Listener::other, &a, {"a:s/m", "b:s/m", "a:s/m"}},
        {"never subscribed",
         &Listener::onRecivedMassage,
         &c,
         {"a:s/m", "b:s/m", "a:s/m", "a:other"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        calls.clear();
        subs.add(msg.subscribe(&a, &Listener::onRecivedMassage));
        subs.add(msg.subscribe(&b, &Listener::onRecivedMassage));
        subs.add(msg.subscribe(&a, &Listener::onRecivedMassage));
        subs.add(msg.subscribe(&a, &Listener::other));
        // This removes the entry without going through its handle. The later subs.clear()
        // therefore meets a handle whose entry is gone, and the count must still come to zero.
        msg.unsubscribe(k.object, k.operation);
        GameDelegate::chatRecived("s", "m");
        EXPECT_EQ(calls, k.expected);
        subs.clear();
        EXPECT_EQ(GameDelegate::handlerCount(), 0u);
    }
}

// A panel shown, hidden and shown again gets each later event once.
TEST_F(GameDelegateTest, ResubscribingAfterHidingGivesOneCall) {
    Subscription shown = msg.subscribe(&a, &Listener::onRecivedMassage);
    shown.reset();
    shown = msg.subscribe(&a, &Listener::onRecivedMassage);
    GameDelegate::chatRecived("s", "m");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:s/m"}));
}

// Changes the subscriber list from inside a raise: it removes one listener and adds another while
// the event is being delivered.
struct Changer {
    Listener* victim;
    Listener* newcomer;
    SubscriptionSet added;
    void onRecivedMassage(const std::string&, const std::string&) {
        calls.push_back("changer");
        msg.unsubscribe(victim, &Listener::onRecivedMassage);
        added.add(msg.subscribe(newcomer, &Listener::onRecivedMassage));
    }
};

TEST_F(GameDelegateTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Changer changer{&b, &c, {}};
    subs.add(msg.subscribe(&a, &Listener::onRecivedMassage));
    subs.add(msg.subscribe(&changer, &Changer::onRecivedMassage));
    subs.add(msg.subscribe(&b, &Listener::onRecivedMassage));
    // The raise works through the handlers present when it began. So b, removed by the changer, is
    // still called, and c, added by it, is not.
    GameDelegate::chatRecived("1", "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1/x", "changer", "b:1/x"}));

    calls.clear();
    // Without this the changer would run again in the second raise, log itself and subscribe c a
    // second time.
    msg.unsubscribe(&changer, &Changer::onRecivedMassage);
    GameDelegate::chatRecived("2", "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2/y", "c:2/y"}));
    changer.added.clear();
}

// Logs before it throws, so the list shows that it was reached.
struct Failing {
    void onUserVerificationDone(const std::string&, bool) {
        calls.push_back("failing");
        throw std::runtime_error("drawing fault");
    }
};
struct Waiting {
    void onUserVerificationDone(const std::string& message, bool status) {
        calls.push_back(message + (status ? ":yes" : ":no"));
    }
};

TEST_F(GameDelegateTest, FailingHandlerStopsTheRestAndReachesTheRaiser) {
    Waiting before, after;
    Failing failing;
    auto& done = GameDelegate::onUserVerificationDone;
    subs.add(done.subscribe(&before, &Waiting::onUserVerificationDone));
    subs.add(done.subscribe(&failing, &Failing::onUserVerificationDone));
    subs.add(done.subscribe(&after, &Waiting::onUserVerificationDone));
    // The exception passes through the raise to its caller. The handler before the failing one has
    // already run, and the one after it is skipped.
    EXPECT_THROW(GameDelegate::refreshDone("Move To Lobby", true), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"Move To Lobby:yes", "failing"}));
    // The three handler objects are locals and die when the body returns, before TearDown clears
    // subs. Clearing here keeps the hub from holding pointers to them after that.
    subs.clear();
}

TEST_F(GameDelegateTest, OverridableHandlerNamesTheObjectWhateverPointerIsUsed) {
    Seat seat{"local"};
    Listener* asBase = &seat;
    // A pointer to a virtual member calls the override of the actual object, hence "seat2" and not
    // "2".
    subs.add(GameDelegate::onNumberSelection.subscribe(asBase, &Listener::onNumberSelection));
    GameDelegate::selectNumber(2);
    // Subscribed through a Listener pointer, removed through a Seat pointer: both must name the
    // same entry, or the raise with 3 would be logged as well.
    GameDelegate::onNumberSelection.unsubscribe(&seat, &Listener::onNumberSelection);
    GameDelegate::selectNumber(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"local:seat2"}));
}

// A handle keeps its handler exactly as long as it lives: the end of its scope, reset(),
// being moved over or its set being cleared all unsubscribe; a move hands the handler on.
TEST_F(GameDelegateTest, AHandleUnsubscribesWhenItGoes) {
    {
        Subscription scoped = msg.subscribe(&a, &Listener::onRecivedMassage);
        EXPECT_TRUE(scoped);
        GameDelegate::chatRecived("1", "in scope");
    }
    GameDelegate::chatRecived("2", "after scope");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1/in scope"}));
    EXPECT_EQ(GameDelegate::handlerCount(), 0u);

    Subscription first = msg.subscribe(&a, &Listener::onRecivedMassage);
    Subscription moved = std::move(first);
    // The moved-from handle is empty, so its own end cannot unsubscribe the handler that the other
    // one now holds.
    EXPECT_FALSE(first);
    EXPECT_TRUE(moved);
    moved = msg.subscribe(&b, &Listener::onRecivedMassage);  // lets go of a's handler
    // Only b's entry is left, since assigning over a handle first has to give up what it held.
    EXPECT_EQ(msg.handlerCount(), 1u);
    moved.reset();
    EXPECT_FALSE(moved);
    moved.reset();  // twice is harmless

    SubscriptionSet set;
    set.add(msg.subscribe(&a, &Listener::onRecivedMassage));
    // One set can hold handles of events with different argument lists. GameDelegate::handlerCount
    // adds up the events, while msg.handlerCount counts one event alone.
    set.add(GameDelegate::onNumberSelection.subscribe(&a, &Listener::onNumberSelection));
    EXPECT_EQ(GameDelegate::handlerCount(), 2u);
    set.clear();
    EXPECT_EQ(GameDelegate::handlerCount(), 0u);

    // The hub's own sweep leaves the handle holding nothing.
    Subscription swept = msg.subscribe(&c, &Listener::onRecivedMassage);
    GameDelegate::unsubscribeAll(&c);
    EXPECT_FALSE(swept);
}

// What a screen controller looks like to the hub: its handles are a member.
struct Panel {
    explicit Panel(std::string n) : name(std::move(n)) {
        // The hub is given this address, so a panel has to stay where it was built for as long as
        // it is subscribed.
        subscriptions.add(msg.subscribe(this, &Panel::onRecivedMassage));
    }
    void onRecivedMassage(const std::string&, const std::string& m) {
        calls.push_back(name + ":" + m);
        // Calling an empty std::function throws, and most panels here are given no action.
        if (onHeard) onHeard();
    }
    std::string name;
    std::function<void()> onHeard;
    // The last member is the first to be destroyed, so the panel is unsubscribed while its name
    // and action still exist.
    SubscriptionSet subscriptions;
};

// A handler that destroys another panel during the raise: the destroyed panel is not
// called with the event under way (its memory is gone) and leaves no handler behind.
TEST_F(GameDelegateTest, APanelDestroyedDuringARaiseIsNotCalledAndLeavesNothing) {
    // The closer must subscribe first: handlers run in that order, so the victim is destroyed
    // before its turn comes.
    auto closer = std::make_unique<Panel>("closer");
    auto victim = std::make_unique<Panel>("victim");
    closer->onHeard = [&] { victim.reset(); };
    GameDelegate::chatRecived("s", "go");
    EXPECT_EQ(calls, (std::vector<std::string>{"closer:go"}));
    EXPECT_EQ(msg.handlerCount(), 1u);
    closer.reset();
    EXPECT_EQ(GameDelegate::handlerCount(), 0u);
}

// Hiding (clearing the set) during a raise is an ordinary unsubscribe: the panel, still
// alive, hears the event under way and nothing after it.
TEST_F(GameDelegateTest, APanelHiddenDuringARaiseHearsItAndNothingAfter) {
    // Here too the order matters: the hider clears the other panel's set before that panel has
    // been called.
    Panel hider("hider"), hidden("hidden");
    hider.onHeard = [&] { hidden.subscriptions.clear(); };
    GameDelegate::chatRecived("s", "1");
    GameDelegate::chatRecived("s", "2");
    EXPECT_EQ(calls, (std::vector<std::string>{"hider:1", "hidden:1", "hider:2"}));
}

// Argument lists are part of the type: a handler or a raise with other arguments does not compile.
template <class Op>
concept SubscribesToChat = requires(Listener* l, Op op) {
    GameDelegate::onRecivedMassage.subscribe(l, op);
};
struct WrongHandlers {
    void oneText(const std::string&) {}
    void textAndNumber(const std::string&, int) {}
    void byValue(std::string, std::string) {}
};
static_assert(SubscribesToChat<decltype(&Listener::onRecivedMassage)>);
static_assert(!SubscribesToChat<decltype(&WrongHandlers::oneText)>);
static_assert(!SubscribesToChat<decltype(&WrongHandlers::textAndNumber)>);
static_assert(!SubscribesToChat<decltype(&WrongHandlers::byValue)>);
template <class... A>
concept RefreshDoneAccepts = requires(A... a) {
    GameDelegate::refreshDone(a...);
};
template <class... A>
concept ChatRecivedAccepts = requires(A... a) {
    GameDelegate::chatRecived(a...);
};
template <class E>
concept RaisableOutsideTheHub = requires(E& e) {
    e.raise("s", "m");
};
// The accepted call shows that the concept can be true at all; the next line drops the message and
// has to fail.
static_assert(RefreshDoneAccepts<const char*, bool>);
static_assert(!RefreshDoneAccepts<bool>);
static_assert(!ChatRecivedAccepts<int, int>);
// Code outside the hub cannot raise an event on the event object; it has to go through hub
// functions such as chatRecived.
static_assert(!RaisableOutsideTheHub<decltype(GameDelegate::onRecivedMassage)>);

}  // namespace
