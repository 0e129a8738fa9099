#include "lobby/VersionNumber.h"

#include <cctype>
#include <vector>

namespace {

// The parts of a version; each part is its leading digits (capped so that a long run of
// digits cannot overflow), 0 when it has none.
std::vector<long long> parts(const std::string& version) {
    std::vector<long long> out;
    size_t i = 0;
    while (i <= version.size()) {
        const size_t dot = version.find('.', i);
        const std::string part =
            version.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
        long long n = 0;
        size_t k = 0;
        while (k < part.size() && (part[k] == ' ' || part[k] == 'v' || part[k] == 'V')) ++k;
        for (; k < part.size() && std::isdigit(static_cast<unsigned char>(part[k])); ++k)
            if (n < 1'000'000'000'000LL) n = n * 10 + (part[k] - '0');
        out.push_back(n);
        if (dot == std::string::npos) break;
        i = dot + 1;
    }
    return out;
}

}  // namespace

int compareVersions(const std::string& a, const std::string& b) {
    const auto pa = parts(a), pb = parts(b);
    for (size_t i = 0; i < pa.size() || i < pb.size(); ++i) {
        const long long x = i < pa.size() ? pa[i] : 0;
        const long long y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
