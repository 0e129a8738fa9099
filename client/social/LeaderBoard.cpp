/*
 * Drives a board with two tabs that share three fixed cells, a list of rows and a spinner. Opening
 * the panel or choosing a tab goes through open, which clears the rows, shows the spinner and
 * sends that tab's request by way of list_. The reply comes back to onReply with the tab it was
 * asked for, because the two replies name their members differently. A separate routine keeps the
 * time label going, and closing the panel drops the requests still pending.
 */
#include "social/LeaderBoard.h"

#include "api/ApiReply.h"
#include "api/ApiRequests.h"
#include "core/GameConstantData.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ScreenHelpers.h"
#include "social/DayCountdown.h"
#include "social/LeaderBoardCell.h"

using screen::setShown;

LeaderBoard::LeaderBoard() {
    action("todayContent", [this] { todayContent(); });
    action("leaderBoardData", [this] { leaderBoardData(); });
    action("backToLobby", [this] { backToLobby(); });
}

void LeaderBoard::Awake() {
    needs({"LeaderBoardTime", "Container", "Loading", "TodayList", "WinnerList", "FirstCell",
           "SecondCell", "ThirdCell"});
    LeaderBoardTime = ref("LeaderBoardTime");
    Container = ref("Container");
    Loading = ref("Loading");
    TodayList = ref("TodayList");
    WinnerList = ref("WinnerList");
    FirstCell = ref("FirstCell");
    SecondCell = ref("SecondCell");
    ThirdCell = ref("ThirdCell");
    cell = templateField(*this, "cell", "_social/LeaderRow");
    // list_ works on these two objects, so they are handed over here, ahead of the first request,
    // which OnEnable sends.
    list_.container = Container;
    list_.spinner = Loading;
}

// Every opening starts on today's tab, whichever tab was shown last. The spinner hidden here comes
// back at once, as todayContent ends in open.
void LeaderBoard::OnEnable() {
    hideFixedCells();
    setShown(Loading, false);
    todayContent();
    startRoutine(countdown());
}

void LeaderBoard::OnDisable() {
    // A reply for a panel already closed must not fill it when it opens again.
    list_.forgetRequests();
}

void LeaderBoard::Update() {
    list_.turnSpinner(3);
}

// The text is worked out afresh from the clock on each pass, not counted down, so a late frame
// cannot add up to a drift. It is set before the first wait, so the label is right as soon as the
// panel opens. The loop has no end of its own: it runs until the engine stops the routine.
engine::Routine LeaderBoard::countdown() {
    for (;;) {
        screen::setText(LeaderBoardTime,
                        daycountdown::timeLeftText(daycountdown::localSecondOfDay()));
        co_await engine::WaitSeconds{1};
    }
}

void LeaderBoard::todayContent() {
    tintTabs(1.0f, 0.5f);
    open(Tab::Today);
}

void LeaderBoard::leaderBoardData() {
    tintTabs(0.5f, 1.0f);
    open(Tab::Winners);
}

void LeaderBoard::backToLobby() {
    gameObject().setActive(false);
}

void LeaderBoard::open(Tab tab) {
    clearRows();
    setShown(Loading, true);
    // Only the newest tab's reply may fill the panel: a slow answer for the tab just left
    // would otherwise put its places under the other tab's heading.
    list_.request(
        tab == Tab::Today ? ApiRequests::todayLeaderBoardScore() : ApiRequests::leaderBoard(),
        [this, tab](bool status, const std::string& reply) { onReply(tab, status, reply); });
}

void LeaderBoard::onReply(Tab tab, bool status, const std::string& reply) {
    // A failed transport leaves the spinner turning and hides the fixed cells, so that no earlier
    // places stay under the new heading.
    if (!status) {
        hideFixedCells();
        return;
    }
    const auto parsed = ApiReply::parse(reply);
    if (!parsed) return;
    setShown(Loading, false);
    if (!parsed->ok()) {
        hideFixedCells();
        GameConstantData::showToast(&gameObject(), parsed->message);
        return;
    }
    // Data that is not an array counts as an empty board. The empty array is a named local because
    // data is a reference and needs something that lives as long as it does.
    const nlohmann::json empty = nlohmann::json::array();
    const nlohmann::json& data = parsed->data.is_array() ? parsed->data : empty;
    const std::size_t n = data.size();
    // Today's three cells take their prize by place, so each has its own method, passed in as a
    // pointer to member. The winners' elements carry their own prize and all go through the same
    // init.
    auto fill = [&](engine::GameObject* obj, std::size_t i,
                    void (LeaderBoardCell::*today)(const nlohmann::json&)) {
        setShown(obj, true);
        auto* c = obj ? obj->controller<LeaderBoardCell>() : nullptr;
        if (!c) return;
        if (tab == Tab::Today)
            (c->*today)(data[i]);
        else
            c->init(data[i]);
    };
    if (n == 0)
        hideFixedCells();
    else
        fill(FirstCell, 0, &LeaderBoardCell::FirstCell);
    // With two places the first two cells are filled here and the check below hides the third;
    // with one or none both later cells are hidden.
    if (n > 1) {
        fill(SecondCell, 1, &LeaderBoardCell::SecondCell);
    } else {
        setShown(SecondCell, false);
        setShown(ThirdCell, false);
    }
    if (n > 2)
        fill(ThirdCell, 2, &LeaderBoardCell::ThirdCell);
    else
        setShown(ThirdCell, false);
    // Element i holds place i + 1, so index 3 is the fourth place and six elements give three
    // rows, 4th to 6th.
    for (std::size_t i = 3; i < n; ++i) {
        engine::GameObject* row = list_.addRow(cell);
        if (!row) continue;
        row->setActive(true);
        if (auto* c = row->controller<LeaderBoardCell>()) {
            if (tab == Tab::Today)
                c->init(static_cast<int>(i + 1), data[i]);
            else
                c->init(data[i]);
        }
        // The winners' rows carry no place of their own; the board's order is the place.
        if (tab == Tab::Winners)
            screen::setText(row->findDescendant("Position"), leaderPlace(static_cast<int>(i + 1)));
        cellArray.push_back(row);
    }
}

// The pointers are dropped together with the destroyed rows, so cellArray holds none that are
// gone.
void LeaderBoard::clearRows() {
    for (engine::GameObject* row : cellArray) {
        row->setActive(false);
        row->destroy();
    }
    cellArray.clear();
}

void LeaderBoard::hideFixedCells() {
    for (engine::GameObject* c : {FirstCell, SecondCell, ThirdCell}) setShown(c, false);
}

void LeaderBoard::tintTabs(float today, float winners) {
    const engine::Color tint{255, 252, 0, 255};
    for (auto [tab, alpha] : {std::pair{TodayList, today}, std::pair{WinnerList, winners}}) {
        if (!tab) continue;
        if (!tab->image()) tab->addImage();
        engine::Color c = tint;
        // Adding a half rounds to the nearest step: 0.5 gives 128 and 1.0 gives 255.
        c.a = static_cast<std::uint8_t>(alpha * 255.0f + 0.5f);
        tab->image()->color = c;
    }
}
