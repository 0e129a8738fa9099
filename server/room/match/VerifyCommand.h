// The "verify" subcommand of kelvora-room: audits match logs and prints one line per match.
#pragma once

namespace kelvora::room {

// argv[0] is "verify" (or the program), followed by one or more log files.
// Returns 0 when every finished match verifies, 1 when any check fails, 2 on usage errors.
int runVerify(int argc, char** argv);

}  // namespace kelvora::room
