/*
 * Runs MatchLogVerifier over each log file named on the command line and turns its audits into
 * printed results and an exit status. A file that cannot be opened or a match that fails does not
 * stop the run: it clears allGood, and the remaining files are still checked.
 */
#include "match/VerifyCommand.h"

#include <cstring>
#include <fstream>
#include <iostream>

#include "match/MatchLogVerifier.h"

namespace kelvora::room {

int runVerify(int argc, char** argv) {
    int first = 1;
    // The subcommand word may stand in argv[1] or already in argv[0]: "kelvora-room verify a.log"
    // reads files from index 2, "verify a.log" from index 1.
    if (argc > 1 && std::strcmp(argv[1], "verify") == 0) first = 2;
    if (argc <= first || std::strcmp(argv[first], "--help") == 0) {
        std::cout << "usage: kelvora-room verify LOGFILE...\n"
                     "Replays each match in the dice logs: the revealed seed must hash to the\n"
                     "commitment shown at the start and must give every logged roll.\n"
                     "Exit status 0 when all finished matches verify, 1 otherwise.\n";
        return argc <= first ? 2 : 0;
    }
    bool allGood = true;
    for (int i = first; i < argc; ++i) {
        std::ifstream in(argv[i]);
        if (!in) {
            std::cerr << argv[i] << ": cannot open\n";
            allGood = false;
            continue;
        }
        for (const auto& audit : MatchLogVerifier().audit(in)) {
            const std::string name =
                audit.match.empty() ? std::string("(unreadable lines)") : audit.match;
            if (audit.verified()) {
                std::cout << name << ": OK, " << audit.rolls_checked
                          << " rolls match the commitment";
                if (audit.boosters) std::cout << ", " << audit.boosters << " booster picks";
                std::cout << "\n";
            } else if (audit.problems.empty() && !audit.revealed) {
                // Without a revealed seed there is nothing to replay against, so a match still in
                // play leaves the exit status alone.
                std::cout << name << ": not finished (seed not revealed yet)\n";
            } else {
                allGood = false;
                std::cout << name << ": FAILED\n";
                for (const auto& p : audit.problems) std::cout << "  " << p << "\n";
            }
        }
    }
    return allGood ? 0 : 1;
}

}  // namespace kelvora::room
