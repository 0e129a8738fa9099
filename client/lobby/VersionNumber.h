// App versions as the server and the device write them ("1.10", "2.0.3").
#pragma once

#include <string>

// Compares dot-separated versions part by part as whole numbers; a missing part counts as 0
// and a part that does not start with digits as 0 ("1.9" < "1.10", "1.2" == "1.2.0").
// Negative when a is older than b, 0 when equal, positive when newer.
int compareVersions(const std::string& a, const std::string& b);
