#include "GameDelegate.h"

#include <gtest/gtest.h>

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
    void TearDown() override {
        for (auto* l : {&a, &b, &c}) GameDelegate::unsubscribeAll(l);
        EXPECT_EQ(GameDelegate::handlerCount(), 0u) << "a test left handlers behind";
    }
    Listener a{"a"}, b{"b"}, c{"c"};
};

auto& msg = GameDelegate::onRecivedMassage;

TEST_F(GameDelegateTest, RaiseWithoutHandlersDoesNothing) {
    GameDelegate::chatRecived("s", "m");
    GameDelegate::StartClappingSound();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GameDelegateTest, HandlersRunInSubscriptionOrderAndTwiceWhenSubscribedTwice) {
    msg.subscribe(&a, &Listener::onRecivedMassage);
    msg.subscribe(&b, &Listener::onRecivedMassage);
    msg.subscribe(&a, &Listener::onRecivedMassage);
    GameDelegate::chatRecived("7", "{}");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:7/{}", "b:7/{}", "a:7/{}"}));
}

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
        msg.subscribe(&a, &Listener::onRecivedMassage);
        msg.subscribe(&b, &Listener::onRecivedMassage);
        msg.subscribe(&a, &Listener::onRecivedMassage);
        msg.subscribe(&a, &Listener::other);
        msg.unsubscribe(k.object, k.operation);
        GameDelegate::chatRecived("s", "m");
        EXPECT_EQ(calls, k.expected);
        GameDelegate::unsubscribeAll(&a);
        GameDelegate::unsubscribeAll(&b);
    }
}

// A panel shown, hidden and shown again gets each later event once.
TEST_F(GameDelegateTest, ResubscribingAfterHidingGivesOneCall) {
    msg.subscribe(&a, &Listener::onRecivedMassage);
    msg.unsubscribe(&a, &Listener::onRecivedMassage);
    msg.subscribe(&a, &Listener::onRecivedMassage);
    GameDelegate::chatRecived("s", "m");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:s/m"}));
}

struct Changer {
    Listener* victim;
    Listener* newcomer;
    void onRecivedMassage(const std::string&, const std::string&) {
        calls.push_back("changer");
        msg.unsubscribe(victim, &Listener::onRecivedMassage);
        msg.subscribe(newcomer, &Listener::onRecivedMassage);
    }
};

TEST_F(GameDelegateTest, ChangesDuringARaiseApplyFromTheNextRaise) {
    Changer changer{&b, &c};
    msg.subscribe(&a, &Listener::onRecivedMassage);
    msg.subscribe(&changer, &Changer::onRecivedMassage);
    msg.subscribe(&b, &Listener::onRecivedMassage);
    GameDelegate::chatRecived("1", "x");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:1/x", "changer", "b:1/x"}));

    calls.clear();
    msg.unsubscribe(&changer, &Changer::onRecivedMassage);
    GameDelegate::chatRecived("2", "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2/y", "c:2/y"}));
}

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
    done.subscribe(&before, &Waiting::onUserVerificationDone);
    done.subscribe(&failing, &Failing::onUserVerificationDone);
    done.subscribe(&after, &Waiting::onUserVerificationDone);
    EXPECT_THROW(GameDelegate::refreshDone("Move To Lobby", true), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"Move To Lobby:yes", "failing"}));
    for (void* o : {(void*)&before, (void*)&after, (void*)&failing})
        GameDelegate::unsubscribeAll(o);
}

TEST_F(GameDelegateTest, OverridableHandlerNamesTheObjectWhateverPointerIsUsed) {
    Seat seat{"local"};
    Listener* asBase = &seat;
    GameDelegate::onNumberSelection.subscribe(asBase, &Listener::onNumberSelection);
    GameDelegate::selectNumber(2);
    GameDelegate::onNumberSelection.unsubscribe(&seat, &Listener::onNumberSelection);
    GameDelegate::selectNumber(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"local:seat2"}));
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
static_assert(RefreshDoneAccepts<const char*, bool>);
static_assert(!RefreshDoneAccepts<bool>);
static_assert(!ChatRecivedAccepts<int, int>);
static_assert(!RaisableOutsideTheHub<decltype(GameDelegate::onRecivedMassage)>);

}  // namespace
