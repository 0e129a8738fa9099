// Writes text as a JSON string literal, for servers that build hot replies by hand
// instead of through a JSON document.
#pragma once

#include <string>
#include <string_view>

namespace kelvora::common {

// Appends `text` quoted and escaped; the caller guarantees valid UTF-8 (both servers clean
// or check their input on entry), which is copied byte for byte.
inline void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

}  // namespace kelvora::common
