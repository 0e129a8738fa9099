/*
 * Records fees, settlements and answers as one JSON line each, in a file or in memory, and replays
 * those lines to find what is still owed. A fee or settlement is appended and synced before the
 * ledger hears of it, so the local record comes first. Replaying folds the lines into one entry
 * per match and subtracts the answered bookings; both the resume list and compaction rest on it.
 * Appending, replaying and replacing take the same mutex, and a shortened journal is swapped in as
 * a new file.
 */
#include "match/SettlementJournal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <tuple>

namespace kelvora::room {

namespace {

using Json = nlohmann::ordered_json;

Json bookingJson(const SettlementBooking& b) {
    // Fields become an object, so a name given twice keeps its last value here, while field()
    // returns the first.
    Json fields = Json::object();
    for (const auto& [k, v] : b.fields) fields[k] = v;
    return Json{{"tag", b.tag}, {"fields", fields}};
}

// On false, `out` may already hold the tag and some fields, so callers use it only after true.
bool readBooking(const Json& j, SettlementBooking& out) {
    if (!j.is_object() || !j.contains("tag") || !j["tag"].is_string() || !j.contains("fields") ||
        !j["fields"].is_object())
        return false;
    out.tag = j["tag"].get<std::string>();
    out.fields.clear();
    for (const auto& [k, v] : j["fields"].items()) {
        if (!v.is_string()) return false;
        out.fields.emplace_back(k, v.get<std::string>());
    }
    return true;
}

// Bookings are idempotent by match, user and operation; "MATCH_RECORD" has no user.
using Key = std::tuple<std::string, std::string, std::string>;
// A booking without a user gets an empty third part, the same value readEntries stores for an
// answered line whose user is empty.
Key keyOf(const SettlementBooking& b) {
    return {b.field("match_id"), b.tag, b.field("user_id")};
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // write() may take fewer bytes than asked: if 60 of 100 go out, the next round sends the
        // remaining 40 from offset 60.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::string SettlementJournal::toJson(const std::vector<SettlementBooking>& bookings) {
    Json list = Json::array();
    for (const auto& b : bookings) list.push_back(bookingJson(b));
    return list.dump();
}

std::vector<SettlementBooking> SettlementJournal::fromJson(const std::string& text) {
    std::vector<SettlementBooking> out;
    // Parsing without exceptions turns bad text into a discarded value, which is no array, so the
    // caller gets an empty list.
    Json list = Json::parse(text, nullptr, false);
    if (!list.is_array()) return out;
    for (const auto& j : list)
        if (SettlementBooking b; readBooking(j, b)) out.push_back(std::move(b));
    return out;
}

std::string SettlementJournal::keyWithin(const SettlementBooking& booking) {
    return booking.tag + "|" + booking.field("user_id");
}

// A missing field and an empty one both come back as an empty string.
std::string SettlementBooking::field(std::string_view name) const {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

SettlementJournal::SettlementJournal(std::string path) : path_(std::move(path)) {
    if (path_.empty()) return;
    // A run killed mid-line left a torn last line: end it, so the next line stands alone.
    bool torn = false;
    {
        std::ifstream in(path_, std::ios::binary | std::ios::ate);
        // The stream opens at its end, so tellg() is the file size; a missing or empty file has no
        // line to end.
        if (in && in.tellg() > 0) {
            in.seekg(-1, std::ios::end);
            char last = 0;
            torn = in.get(last) && last != '\n';
        }
    }
    // O_APPEND puts each write at the current end of the file, so existing lines are never
    // overwritten.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd_ >= 0 && torn) writeAll(fd_, "\n");
}

SettlementJournal::~SettlementJournal() {
    if (fd_ >= 0) ::close(fd_);
}

bool SettlementJournal::isOpen() const {
    return path_.empty() || fd_ >= 0;
}

void SettlementJournal::append(const std::string& line, bool sync) {
    std::lock_guard lock(mutex_);
    // Memory journals count their lines too, so they are compacted just like files.
    ++appended_;
    if (path_.empty()) {
        memory_.push_back(line);
        return;
    }
    if (fd_ < 0) return;
    // One write per line: a kill leaves at most a torn last line, which reading skips.
    if (writeAll(fd_, line + "\n") && sync) ::fdatasync(fd_);
}

void SettlementJournal::feeAsked(const SettlementBooking& takeFee) {
    feeAsked(takeFee, nullptr, {});
}

void SettlementJournal::feeAsked(const SettlementBooking& takeFee, EventLoop* loop,
                                 std::function<void()> then) {
    Json j = bookingJson(takeFee);
    append(Json{{"event", "fee"}, {"match", takeFee.field("match_id")}, {"booking", j}}.dump(),
           true);
    // Loaded once, so the test and the call use the same pointer even if mirrorTo stores another
    // meanwhile.
    auto* ledger = ledger_.load();
    // The ledger takes over `then` here; returning at once keeps it from running a second time
    // below.
    if (ledger && loop && then)
        return ledger->feeAskedThen(takeFee.field("match_id"), j.dump(), *loop, std::move(then));
    if (ledger) ledger->feeAsked(takeFee.field("match_id"), j.dump());
    if (then) then();
}

void SettlementJournal::settled(const std::string& match,
                                const std::vector<SettlementBooking>& bookings) {
    // An empty list still writes a settle line, which closes the match as owing nothing instead of
    // leaving its fees to be refunded.
    Json list = Json::array();
    for (const auto& b : bookings) list.push_back(bookingJson(b));
    append(Json{{"event", "settle"}, {"match", match}, {"bookings", list}}.dump(), true);
    if (auto* ledger = ledger_.load()) ledger->settled(match, list.dump());
}

void SettlementJournal::answered(const SettlementBooking& booking, bool mirror) {
    // Not synced: losing it only repeats a booking the API already treats as done.
    append(Json{{"event", "answered"},
                {"match", booking.field("match_id")},
                {"tag", booking.tag},
                {"user", booking.field("user_id")}}
               .dump(),
           false);
    if (auto* ledger = ledger_.load(); ledger && mirror)
        ledger->answered(booking.field("match_id"), keyWithin(booking));
    // The count is read under the lock but compact() is called after releasing it, because
    // compact() takes the same non-recursive mutex and would deadlock.
    bool due;
    {
        std::lock_guard lock(mutex_);
        due = appended_ >= kCompactEvery;
    }
    if (due) compact();
}

std::vector<std::string> SettlementJournal::lines() const {
    if (path_.empty()) return memory_;
    std::vector<std::string> out;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

namespace {

// What the journal holds for one match.
struct MatchEntries {
    std::string match;
    // The raw lines, kept so that compact() can copy an unsettled match unchanged.
    std::vector<std::string> lines;
    std::vector<SettlementBooking> fees, settlement;
    // Tells a settlement with no bookings apart from no settlement at all.
    bool settled = false;
    std::set<Key> done;

    // Bookings still owed; a match with no outcome owes back every fee asked for (a refund of
    // a fee that was never taken books nothing: "NO_FEE").
    std::vector<SettlementBooking> owed() const {
        std::vector<SettlementBooking> due;
        if (settled) {
            due = settlement;
        } else {
            // One refund per user, however many fee lines there are: fees for users A, A and B
            // give two refunds.
            std::set<std::string> users;
            for (const auto& fee : fees) {
                if (!users.insert(fee.field("user_id")).second) continue;
                // The copy keeps the match and user but changes the tag, so an answered "TAKE_FEE"
                // does not cancel the refund; only an answered "REFUND" does.
                SettlementBooking refund = fee;
                refund.tag = "REFUND";
                due.push_back(refund);
            }
        }
        std::vector<SettlementBooking> out;
        for (const auto& b : due)
            if (!done.count(keyOf(b))) out.push_back(b);
        return out;
    }
};

// Entries by match, in the order matches first appear; unreadable lines are skipped.
std::vector<MatchEntries> readEntries(const std::vector<std::string>& lines) {
    std::vector<MatchEntries> out;
    // Holds positions in `out` rather than pointers, since push_back may move the entries.
    std::map<std::string, std::size_t> index;
    for (const auto& line : lines) {
        Json j = Json::parse(line, nullptr, false);
        if (!j.is_object() || !j.contains("match") || !j["match"].is_string()) continue;
        const std::string match = j["match"].get<std::string>();
        // out.size() is the position a new match is about to take; for a known match try_emplace
        // ignores it and returns the stored one.
        auto [it, fresh] = index.try_emplace(match, out.size());
        if (fresh) out.push_back(MatchEntries{match, {}, {}, {}, false, {}});
        MatchEntries& m = out[it->second];
        // Kept before the event is looked at, so a line whose event or booking is not understood
        // also survives compaction of an open match.
        m.lines.push_back(line);
        const std::string event = j.value("event", "");
        SettlementBooking b;
        if (event == "fee" && j.contains("booking") && readBooking(j["booking"], b)) {
            m.fees.push_back(b);
        } else if (event == "settle" && j.contains("bookings") && j["bookings"].is_array()) {
            m.settled = true;
            // A later settle line replaces the earlier one, but answers already in `done` still
            // count against it.
            m.settlement.clear();
            for (const auto& e : j["bookings"])
                if (readBooking(e, b)) m.settlement.push_back(b);
        } else if (event == "answered") {
            // Answers are only collected here and applied in owed(), so one may stand before its
            // settlement in the file.
            m.done.insert({match, j.value("tag", ""), j.value("user", "")});
        }
    }
    return out;
}

// Has the same shape as the line settled() appends, so readEntries reads a shortened journal like
// any other.
std::string settleLine(const std::string& match, const std::vector<SettlementBooking>& bookings) {
    Json list = Json::array();
    for (const auto& b : bookings) list.push_back(bookingJson(b));
    return Json{{"event", "settle"}, {"match", match}, {"bookings", list}}.dump();
}

}  // namespace

std::vector<SettlementBooking> SettlementJournal::unfinished() const {
    // Held for the whole replay, since lines() expects it and no append may land halfway through
    // the reading.
    std::lock_guard lock(mutex_);
    std::vector<SettlementBooking> owed;
    for (const auto& m : readEntries(lines()))
        for (auto& b : m.owed()) owed.push_back(std::move(b));
    return owed;
}

// Refunds worked out from fees are written as settlements, so the next replay finds them directly.
// Anything not in `owed` is dropped, open matches included, unlike in compact().
bool SettlementJournal::rewrite(const std::vector<SettlementBooking>& owed) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<SettlementBooking>> byMatch;
    for (const auto& b : owed) {
        auto& list = byMatch[b.field("match_id")];
        // An empty list means the match is new; `order` keeps first appearance, which the map,
        // sorted by match, would lose.
        if (list.empty()) order.push_back(b.field("match_id"));
        list.push_back(b);
    }
    std::vector<std::string> newLines;
    for (const auto& match : order) newLines.push_back(settleLine(match, byMatch[match]));
    std::lock_guard lock(mutex_);
    return replaceWith(std::move(newLines));
}

// A settled match shrinks to one line with its unanswered bookings, or to none. A settlement of
// three bookings with two answered goes from three lines to one line holding one booking.
bool SettlementJournal::compact() {
    std::lock_guard lock(mutex_);
    std::vector<std::string> newLines;
    for (const auto& m : readEntries(lines())) {
        if (!m.settled) {
            // Still being played (or its fees being taken): kept as it is.
            newLines.insert(newLines.end(), m.lines.begin(), m.lines.end());
        } else if (auto owed = m.owed(); !owed.empty()) {
            newLines.push_back(settleLine(m.match, owed));
        }
    }
    return replaceWith(std::move(newLines));
}

bool SettlementJournal::replaceWith(std::vector<std::string> newLines) {
    // Reset even if the rewrite then fails, so the next automatic attempt comes only after another
    // 512 lines.
    appended_ = 0;
    if (path_.empty()) {
        memory_ = std::move(newLines);
        return true;
    }
    std::string text;
    for (const auto& line : newLines) text += line + "\n";
    // A new file put in place whole: a kill during the rewrite leaves the old journal.
    const std::string tmp = path_ + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // The data must be on disk before the rename, or a power cut could leave the journal's name on
    // an incomplete file.
    bool ok = writeAll(fd, text) && ::fsync(fd) == 0;
    ::close(fd);
    // The rename replaces the old file in one step; on failure the temporary file goes and fd_
    // still points at the old journal.
    if (!ok || std::rename(tmp.c_str(), path_.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    // The old descriptor still refers to the replaced file, where new lines would be lost, so the
    // journal is opened again by name.
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return fd_ >= 0;
}

}  // namespace kelvora::room
