// What the settlement journal says is still owed after a run ended at any point of a match,
// and that this survives a torn last line and the rewrite done at start-up.
#include "match/SettlementJournal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kelvora::room;

namespace {

SettlementBooking booking(const std::string& tag, const std::string& user,
                          const std::string& match = "ludo-m1") {
    // A match record belongs to the match and not to a player, so `user` is ignored and owed()
    // shows it as "MATCH_RECORD:" with nothing after the colon.
    if (tag == "MATCH_RECORD") return {tag, {{"match_id", match}, {"game", "ludo"}}};
    return {tag, {{"match_id", match}, {"user_id", user}, {"amount", "100"}, {"game", "ludo"}}};
}

// "TAG:user" of each owed booking, in order.
std::vector<std::string> owed(const SettlementJournal& journal) {
    std::vector<std::string> out;
    for (const auto& b : journal.unfinished()) out.push_back(b.tag + ":" + b.field("user_id"));
    return out;
}

TEST(SettlementJournal, OwesWhatTheRunDidNotFinish) {
    struct Case {
        const char* label;
        std::function<void(SettlementJournal&)> run;
        std::vector<std::string> owed;
    } cases[] = {
        {"fees asked, no outcome: every fee comes back",
         [](SettlementJournal& j) {
             j.feeAsked(booking("TAKE_FEE", "1"));
             j.feeAsked(booking("TAKE_FEE", "2"));
         },
         {"REFUND:1", "REFUND:2"}},
        {"one fee already refunded while stopping",
         [](SettlementJournal& j) {
             j.feeAsked(booking("TAKE_FEE", "1"));
             j.feeAsked(booking("TAKE_FEE", "2"));
             // The refund owed to player 1 was only derived from the fee line, yet an answer to it
             // counts before any settlement is written.
             j.answered(booking("REFUND", "1"));
         },
         {"REFUND:2"}},
        {"a result: its bookings and no refunds",
         [](SettlementJournal& j) {
             j.feeAsked(booking("TAKE_FEE", "1"));
             j.feeAsked(booking("TAKE_FEE", "2"));
             // A settlement replaces the refunds derived from the fees, so from here only its own
             // two bookings are owed; the answered prize then leaves the record.
             j.settled("ludo-m1", {booking("PAY_PRIZE", "2"), booking("MATCH_RECORD", "")});
             j.answered(booking("PAY_PRIZE", "2"));
         },
         {"MATCH_RECORD:"}},
        {"everything answered",
         [](SettlementJournal& j) {
             j.feeAsked(booking("TAKE_FEE", "1"));
             j.settled("ludo-m1", {booking("REFUND", "1")});
             j.answered(booking("REFUND", "1"));
         },
         {}},
        {"matches kept apart",
         [](SettlementJournal& j) {
             // The same player and tag in two matches: the refund answered for ludo-a must not
             // clear the one owed for ludo-b.
             j.feeAsked(booking("TAKE_FEE", "1", "ludo-a"));
             j.feeAsked(booking("TAKE_FEE", "1", "ludo-b"));
             j.answered(booking("REFUND", "1", "ludo-a"));
         },
         {"REFUND:1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        SettlementJournal journal;
        c.run(journal);
        EXPECT_EQ(owed(journal), c.owed);
    }
}

int lineCount(const std::string& path) {
    // An unterminated last line counts as well, and a file that can't be opened gives 0.
    std::ifstream in(path);
    int lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    return lines;
}

TEST(SettlementJournal, CompactingWhileMatchesRunKeepsOpenMatchesAndWhatIsOwed) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("settlement-compact-" + std::to_string(::getpid())))
                                 .string();
    SettlementJournal journal(path);
    journal.feeAsked(booking("TAKE_FEE", "1", "ludo-open"));
    journal.feeAsked(booking("TAKE_FEE", "2", "ludo-open"));
    // Fully answered below, so compacting drops ludo-paid; ludo-open keeps both fee lines because
    // its outcome is still unknown, and ludo-owing keeps its settlement, which makes the three
    // lines counted later.
    journal.settled("ludo-paid", {booking("PAY_PRIZE", "3", "ludo-paid")});
    journal.answered(booking("PAY_PRIZE", "3", "ludo-paid"));
    journal.settled("ludo-owing", {booking("PAY_PRIZE", "4", "ludo-owing")});
    const auto before = journal.unfinished();

    ASSERT_TRUE(journal.compact());
    EXPECT_EQ(journal.unfinished(), before);
    EXPECT_EQ(lineCount(path), 3) << "two fee lines and one settlement";
    // The open match ends after the compaction: its result, not a refund, is what it owes.
    journal.settled("ludo-open", {booking("PAY_PRIZE", "1", "ludo-open")});
    EXPECT_EQ(owed(journal), (std::vector<std::string>{"PAY_PRIZE:1", "PAY_PRIZE:4"}));
    std::filesystem::remove(path);
}

TEST(SettlementJournal, ARestartReadsTheFileSkipsATornLineAndRewritesOnlyWhatIsOwed) {
    auto dir = std::filesystem::temp_directory_path() /
               ("settlement-journal-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "ludo-settlements.log").string();
    {
        // The inner scope destroys this journal before the file is touched again, so the next one
        // has only the file to go by.
        SettlementJournal killed(path);
        ASSERT_TRUE(killed.isOpen());
        killed.feeAsked(booking("TAKE_FEE", "1"));
        killed.feeAsked(booking("TAKE_FEE", "2"));
        killed.settled("ludo-m2", {booking("PAY_PRIZE", "1", "ludo-m2")});
    }
    // Half an entry without a newline, as left by a write cut short. Whole, it would have cleared
    // the ludo-m2 prize, so skipping it must leave that prize owed.
    std::ofstream(path, std::ios::app) << R"({"event":"answered","match":"ludo-m2","tag":"PAY)";

    SettlementJournal restarted(path);
    restarted.answered(booking("REFUND", "1"));
    const std::vector<std::string> expected{"REFUND:2", "PAY_PRIZE:1"};
    EXPECT_EQ(owed(restarted), expected);
    // Unlike compact(), this keeps no fee lines: the two fees and the answered refund of ludo-m1
    // shrink to one settlement owing REFUND:2, and ludo-m2 keeps one for its prize.
    ASSERT_TRUE(restarted.rewrite(restarted.unfinished()));
    // Read back by a new journal, so the result comes from the file and not from memory.
    EXPECT_EQ(owed(SettlementJournal(path)), expected);
    EXPECT_EQ(lineCount(path), 2) << "one settlement per match is left";
    std::filesystem::remove_all(dir);
}

}  // namespace
