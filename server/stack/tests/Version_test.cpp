// The three programs name their version and stop, without starting anything.
#include <gtest/gtest.h>

#include "support/ChildProcess.h"

using kelvora::stack::CommandResult;
using kelvora::stack::runCommand;

// Runs the API, room and client programs with --version and expects exit code 0 and exactly one
// line with the program's file name and the build's version.
TEST(Versions, EachProgramPrintsItsNameAndVersion) {
    for (const char* binary : {KELVORA_API_BINARY, KELVORA_ROOM_BINARY, KELVORA_CLIENT_BINARY}) {
        CommandResult r = runCommand({binary, "--version"});
        EXPECT_EQ(r.exit_code, 0) << binary << ": " << r.output;
        // Keeps what follows the last slash; without a slash, npos + 1 wraps to 0 and the whole
        // name stays.
        const std::string name = std::string(binary).substr(std::string(binary).rfind('/') + 1);
        EXPECT_EQ(r.output, name + " " + KELVORA_VERSION + "\n") << binary;
    }
}
