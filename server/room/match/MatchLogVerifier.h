// Replays a match log: checks each revealed seed against its commitment and every logged
// roll against the value the seed gives for that roll number.
#pragma once

#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "match/FairDice.h"

namespace kelvora::room {

// Outcome of checking one match of a log.
struct MatchAudit {
    std::string match;
    std::string game;
    bool committed = false;
    bool revealed = false;
    bool seed_matches_commitment = false;
    std::size_t rolls_checked = 0;
    std::size_t boosters = 0;
    std::vector<std::string> problems;

    // Fully checked and clean. A match still running (no seed yet) is not verified.
    bool verified() const {
        return committed && revealed && seed_matches_commitment && problems.empty();
    }
};

// Reads a log and audits every match in it.
class MatchLogVerifier {
  public:
    // Matches in order of first appearance; lines that are not log entries are problems of
    // the pseudo-match "" (reported, never silently skipped).
    std::vector<MatchAudit> audit(std::istream& in) const;
};

}  // namespace kelvora::room
