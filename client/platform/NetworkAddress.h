// Whether an address names this machine: the one place that decides where clear text may go.
#pragma once

#include <cctype>
#include <string>

namespace engine {

// "localhost", "::1" (with or without brackets) and any 127.0.0.0/8 literal address. A name
// that merely resolves to one of them does not count: only what is written is checked.
inline bool isLoopbackHost(std::string host) {
    for (auto& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    if (host.rfind("127.", 0) != 0) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.')
            ++dots;
        else if (c < '0' || c > '9')
            return false;
    }
    return dots == 3;
}

}  // namespace engine
