/*
 * Sends bookings to the API and repeats each until it has a final answer, which it then notes in
 * the journal. Every route ends in attempt(), which reschedules itself by timer and counts down a
 * shared group whose callback runs on the last answer. At server start the hook sets up the
 * journal and a settler, and the first loop to claim the job finishes earlier leftovers and takes
 * over matches from gone nodes. The counters have no lock, so a settler's calls, replies and
 * timers must share one thread. Callbacks hold it weakly, so a shared_ptr must own it.
 */
#include "match/Settler.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "match/MatchServices.h"
#include "match/MatchTerms.h"
#include "match/SharedFiles.h"

namespace kelvora::room {

namespace {

// "ERROR" is the API's answer when its storage is briefly unavailable: worth another try.
bool answeredForGood(const ApiReply& reply) {
    // A refusal counts as an answer and ends the retries; only a failed transport or "ERROR" leads
    // to another try.
    return reply.transport_ok && reply.status != "ERROR";
}

}  // namespace

// first_pause_ is declared before longest_pause_ and so is ready when the latter uses it. A
// longest pause below the first is raised to it: 2 and 1 seconds become 2 and 2.
Settler::Settler(std::shared_ptr<SettlementJournal> journal, Io io, double firstPauseSeconds,
                 double longestPauseSeconds)
    : journal_(std::move(journal)),
      io_(std::move(io)),
      // A floor keeps an unreachable API from being asked in a tight loop.
      first_pause_(std::max(0.05, firstPauseSeconds)),
      longest_pause_(std::max(first_pause_, longestPauseSeconds)) {}

// Doubles per try up to the limit: with 2 and 60 seconds the pauses are 2, 4, 8, 16, 32, then 60
// instead of 64. The loop stops at the limit, so a large try count cannot overflow the pause.
std::chrono::milliseconds Settler::pauseAfter(int tries) const {
    double pause = first_pause_;
    for (int i = 1; i < tries && pause < longest_pause_; ++i) pause *= 2;
    return std::chrono::milliseconds(
        static_cast<long long>(std::min(pause, longest_pause_) * 1000));
}

void Settler::settle(const std::string& match, std::vector<SettlementBooking> bookings,
                     std::function<void()> done) {
    // Journaled before the first call, so a stop in between leaves the bookings to be found by the
    // next start. An empty list writes no line; adopt() journals its own empty settlement.
    if (!bookings.empty()) journal_->settled(match, bookings);
    settleJournaled(std::move(bookings), std::move(done));
}

void Settler::settleJournaled(std::vector<SettlementBooking> bookings, std::function<void()> done) {
    auto group = std::make_shared<Group>();
    // Set to the full count before any attempt, so an answer that arrives at once cannot finish
    // the group early.
    group->left = bookings.size();
    group->done = std::move(done);
    // With no bookings no reply would ever run `done`, so it runs here.
    if (bookings.empty()) {
        if (group->done) group->done();
        return;
    }
    for (auto& b : bookings) attempt(std::move(b), 1, group);
}

void Settler::book(SettlementBooking booking, std::function<void()> done) {
    auto group = std::make_shared<Group>();
    group->left = 1;
    group->done = std::move(done);
    attempt(std::move(booking), 1, group);
}

void Settler::attempt(SettlementBooking booking, int tries, std::shared_ptr<Group> group) {
    // Only the first try counts; a retry is the same pending booking.
    if (tries == 1) ++pending_;
    // If the settler is gone when a reply or timer fires, nothing is recorded and the journal
    // still lists the booking as owed.
    std::weak_ptr<Settler> weak = weak_from_this();
    io_.callApi(booking.tag, booking.fields, [weak, booking, tries, group](const ApiReply& reply) {
        auto self = weak.lock();
        if (!self) return;
        // Only tries 1, 10, 20 and so on are logged, so a long outage does not flood the log.
        if (!answeredForGood(reply)) {
            // Bookings are idempotent by match, user and operation: repeating one is safe.
            if (tries == 1 || tries % 10 == 0)
                self->io_.log(booking.tag + " for match " + booking.field("match_id") +
                              " unanswered; trying again");
            self->io_.setTimer(self->pauseAfter(tries), [weak, booking, tries, group] {
                if (auto s = weak.lock()) s->attempt(booking, tries + 1, group);
            });
            return;
        }
        // A refusal is logged but then recorded as answered like a success.
        if (!reply.ok())
            self->io_.log(booking.tag + " for match " + booking.field("match_id") + " answered " +
                          reply.status + " " + reply.message);
        // The journal and pending_ are updated before `done` runs, so the callback sees this
        // booking as finished.
        self->journal_->answered(booking);
        --self->pending_;
        if (--group->left == 0 && group->done) group->done();
    });
}

std::size_t Settler::resume(SettlementLedger* ledger, EventLoop* loop) {
    // The owed list is taken first and then becomes the whole journal, so each refund is on record
    // as a settlement before it is booked.
    std::vector<SettlementBooking> owed = journal_->unfinished();
    if (!journal_->rewrite(owed)) io_.log("settlement journal could not be shortened");
    if (!ledger || !loop || owed.empty()) {
        // Moving the elements out does not change the vector's size, so the count returned below
        // is still right.
        for (auto& b : owed) book(std::move(b));
        return owed.size();
    }
    std::vector<std::string> matches;
    // One match can owe several bookings, but the ledger is asked about it once.
    for (const auto& b : owed)
        if (std::find(matches.begin(), matches.end(), b.field("match_id")) == matches.end())
            matches.push_back(b.field("match_id"));
    std::weak_ptr<Settler> weak = weak_from_this();
    // The ledger's answer comes through the callback, so the count returned below also includes
    // bookings that turn out to be another node's.
    ledger->keepOwn(std::move(matches), *loop, [weak, owed](std::set<std::string> mine) {
        auto self = weak.lock();
        if (!self) return;
        std::size_t theirs = 0;
        for (const auto& b : owed) {
            if (mine.count(b.field("match_id"))) {
                self->book(b);
            } else {
                // Another node claimed the match while this one was down: it is settled there.
                self->journal_->answered(b, false);
                ++theirs;
            }
        }
        if (theirs)
            self->io_.log(std::to_string(theirs) +
                          " bookings left unfinished were settled by another node");
    });
    return owed.size();
}

void Settler::adopt(const OwedMatch& owed) {
    // The journal's own rules decide what is still owed: the unanswered bookings of its
    // settlement, or a refund of every fee when it has none.
    SettlementJournal replay;
    // Each fee is recorded as a single booking object; the brackets make it the array fromJson
    // expects.
    for (const auto& fee : owed.fees)
        for (const auto& b : SettlementJournal::fromJson("[" + fee + "]")) replay.feeAsked(b);
    // Without a settlement the replay treats the match as open and yields refunds.
    if (!owed.settlement.empty())
        replay.settled(owed.match, SettlementJournal::fromJson(owed.settlement));
    for (const auto& key : owed.answered) {
        // Splits at the first bar: "REFUND|A" gives tag "REFUND" and user "A", and "MATCH_RECORD|"
        // gives an empty user, which matches a booking without one.
        auto bar = key.find('|');
        if (bar == std::string::npos) continue;
        replay.answered(
            {key.substr(0, bar), {{"match_id", owed.match}, {"user_id", key.substr(bar + 1)}}});
    }
    // Leaves out the bookings the gone node already had answered.
    std::vector<SettlementBooking> due = replay.unfinished();
    // The gone node may still reach the API and play the match out: refunds booked here tell
    // the API so, and it then refuses that node's prize.
    for (auto& b : due)
        if (b.tag == "REFUND") b.fields.emplace_back("takeover", "1");
    io_.log("settling match " + owed.match +
            " of a node that is gone: " + std::to_string(due.size()) + " bookings");
    // Journaled here too (and so recorded as this node's): a restart of this node finishes it.
    if (due.empty())
        journal_->settled(owed.match, {});
    else
        settle(owed.match, std::move(due));
}

ServerStartHook Settler::startHook(std::string game) {
    return [game](ServerContext& server) {
        MatchSettings settings = MatchSettings::fromJson(server.settings());
        std::string path = settings.settlement_journal.empty()
                               ? "var/room/" + game + "-settlements.log"
                               : settings.settlement_journal;
        // A failure to create the folder is not reported here; it shows when the journal cannot be
        // opened.
        std::error_code ec;
        // A bare file name has no parent folder, so there is nothing to create.
        auto dir = std::filesystem::path(path).parent_path();
        if (!dir.empty()) std::filesystem::create_directories(dir, ec);
        // Loops using the same path get the same journal, and with it one lock and one
        // claimResume() flag.
        auto journal = openOnce<SettlementJournal>(
            path, [&] { return std::make_shared<SettlementJournal>(path); });
        if (!journal->isOpen())
            server.log("cannot open the settlement journal " + path +
                       ": bookings cut off by a stop will not be finished after a restart");
        // The server outlives every booking it makes: the settler may hold on to it.
        Io io{[&server](std::string tag, ApiFields fields,
                        std::function<void(const ApiReply&)> done) {
                  server.callApi(std::move(tag), std::move(fields), std::move(done));
              },
              [&server](std::chrono::milliseconds after, std::function<void()> fn) {
                  server.setTimer(after, std::move(fn));
              },
              [&server](std::string_view line) { server.log(line); }};
        auto settler =
            std::make_shared<Settler>(journal, std::move(io), settings.booking_retry_seconds,
                                      settings.booking_retry_longest_seconds);
        // Stored before the claim below, so loops that do not resume still have a settler for
        // their rooms.
        server.shared().get<MatchServices>().settler = settler;
        const ClusterServices& cluster = server.shared().get<ClusterServices>();
        // Set before resuming, so answers to the leftover bookings reach the ledger too.
        if (cluster.ledger) journal->mirrorTo(cluster.ledger);
        // Only the first loop goes on; otherwise each would book the same leftovers.
        if (!journal->claimResume()) return;
        if (cluster.ledger && cluster.loop)
            cluster.ledger->adopt(*cluster.loop,
                                  [weak = std::weak_ptr<Settler>(settler)](OwedMatch owed) {
                                      if (auto s = weak.lock()) s->adopt(owed);
                                  });
        // Runs last, once the ledger is mirrored and the handler for adopted matches is in place.
        if (std::size_t owed = settler->resume(cluster.ledger, cluster.loop))
            server.log("settling " + std::to_string(owed) +
                       " bookings an earlier run left unfinished");
    };
}

}  // namespace kelvora::room
