/*
 * Reads the log once from top to bottom, sorting entries by match id into separate states, so
 * matches may be interleaved. Rolls are only collected until their match's reveal line supplies
 * the seed; that line then triggers the commitment check and the replay of the rolls gathered so
 * far. Findings are added to the match's problems and reading goes on, so one bad line does not
 * hide later ones.
 */
#include "match/MatchLogVerifier.h"

namespace kelvora::room {

namespace {

struct PendingRoll {
    std::uint64_t number;
    int value;
};

struct MatchState {
    MatchAudit audit;
    std::string commitment;
    std::vector<PendingRoll> rolls;
};

}  // namespace

std::vector<MatchAudit> MatchLogVerifier::audit(std::istream& in) const {
    std::vector<std::string> order;
    std::map<std::string, MatchState> matches;
    // Creates the state on first sight of an id and notes the id in `order`, because the map
    // itself sorts by id and would lose the order of appearance. References into a std::map stay
    // valid when other matches are added.
    auto stateOf = [&](const std::string& id) -> MatchState& {
        auto [it, fresh] = matches.try_emplace(id);
        if (fresh) {
            it->second.audit.match = id;
            order.push_back(id);
        }
        return it->second;
    };

    std::string line;
    std::size_t lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (line.empty()) continue;
        // With exceptions turned off, broken JSON comes back as a discarded value, which is not an
        // object and so ends in the same branch as a bare number or array.
        auto entry = nlohmann::json::parse(line, nullptr, false);
        if (!entry.is_object() || !entry.contains("match") || !entry["match"].is_string() ||
            !entry.contains("event") || !entry["event"].is_string()) {
            stateOf("").audit.problems.push_back("line " + std::to_string(lineNumber) +
                                                 ": not a match log entry");
            continue;
        }
        MatchState& m = stateOf(entry["match"].get<std::string>());
        const std::string event = entry["event"].get<std::string>();
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        if (event == "commit") {
            if (m.audit.committed) m.audit.problems.push_back(where + "second commitment");
            m.audit.committed = true;
            m.commitment = entry.value("commitment", "");
            m.audit.game = entry.value("game", "");
        } else if (event == "roll") {
            if (!entry.contains("n") || !entry["n"].is_number_unsigned() ||
                !entry.contains("value") || !entry["value"].is_number_integer()) {
                // The malformed roll is not stored, so the replay also sees a gap: with roll 1
                // dropped between 0 and 2, roll 2 is reported as out of sequence too.
                m.audit.problems.push_back(where + "malformed roll");
                continue;
            }
            if (!m.audit.committed) m.audit.problems.push_back(where + "roll before commitment");
            if (m.audit.revealed)
                m.audit.problems.push_back(where + "roll after the seed was revealed");
            m.rolls.push_back({entry["n"].get<std::uint64_t>(), entry["value"].get<int>()});
        } else if (event == "booster") {
            ++m.audit.boosters;
        } else if (event == "reveal") {
            DiceSeed seed{};
            if (m.audit.revealed) m.audit.problems.push_back(where + "second reveal");
            m.audit.revealed = true;
            if (!FairDice::parseSeedHex(entry.value("seed", ""), seed)) {
                m.audit.problems.push_back(where + "seed is not 64 hex digits");
                continue;
            }
            // Compared as text: the recomputed hash is lower-case hex, so the logged commitment
            // has to be lower case as well, while the seed may use either case.
            m.audit.seed_matches_commitment = FairDice::commitmentOf(seed) == m.commitment;
            if (!m.audit.seed_matches_commitment)
                m.audit.problems.push_back(where + "seed does not match the commitment");
            std::uint64_t expected = 0;
            for (const auto& r : m.rolls) {
                if (r.number != expected)
                    m.audit.problems.push_back("roll " + std::to_string(r.number) +
                                               " out of sequence (expected " +
                                               std::to_string(expected) + ")");
                // Counting resumes from the number just seen, so one gap is reported once: 0, 1,
                // 3, 4 flags only roll 3 (expected 2).
                expected = r.number + 1;
                int actual = FairDice::rollAt(seed, r.number);
                if (actual != r.value)
                    m.audit.problems.push_back("roll " + std::to_string(r.number) + " logged " +
                                               std::to_string(r.value) + " but the seed gives " +
                                               std::to_string(actual));
                ++m.audit.rolls_checked;
            }
        } else {
            m.audit.problems.push_back(where + "unknown event '" + event + "'");
        }
    }

    std::vector<MatchAudit> out;
    for (const auto& id : order) out.push_back(matches[id].audit);
    return out;
}

}  // namespace kelvora::room
