/*
 * Turns URL-encoded form bodies such as "a=1&b=x+y" into name/value pairs and back. Form::parse()
 * splits the text before it decodes the parts, and encode() walks the same fields_ to write them
 * out again. Decoded bytes are not checked, so a caller that needs valid UTF-8 runs
 * makeValidUtf8() afterwards. fields_ keeps arrival order and duplicates, and lookups scan it from
 * the front, so the first match wins.
 */
#include "kelvora/common/Form.h"

#include <cstdint>

namespace kelvora::common {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// get() returns a reference, so a missing name needs a string that outlives the call.
const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

}  // namespace

std::string urlDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            // Just the '%' is copied and the next two characters are read again by the loop, so
            // "%zz" stays "%zz".
            if (hi < 0 || lo < 0) {
                out += c;
            } else {
                // "%41" gives 4 * 16 + 1 = 65, an 'A'.
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
            }
        } else {
            out += c;
        }
    }
    return out;
}

std::string urlEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3 / 2);
    // The unsigned type keeps c >> 4 a valid index for bytes from 0x80 up: 0xE9 gives digits 14
    // and 9, "%E9".
    for (unsigned char c : text) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string validUtf8(std::string_view text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte sets the length; 0 marks a byte that cannot start a character.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        // Payload bits are gathered six at a time: E2 82 AC goes 0x2, 0x82, 0x20AC.
        uint32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            ok = (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8 either.
        if (ok && ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            out += kReplacement;
            // Stepping one byte keeps a good character that follows a broken one: C3 41 becomes
            // the replacement and 'A'.
            i += 1;
        }
    }
    return out;
}

namespace {
bool plainAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}
}  // namespace

void Form::makeValidUtf8() {
    for (auto& [name, value] : fields_) {
        if (!plainAscii(name)) name = validUtf8(name);
        if (!plainAscii(value)) value = validUtf8(value);
    }
}

Form Form::parse(std::string_view body) {
    Form form;
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view piece = body.substr(start, end - start);
        if (!piece.empty()) {
            // The first '=' splits, before decoding: "a=b=c" gives "b=c" for a, and an escaped %3D
            // or %26 stays data.
            size_t eq = piece.find('=');
            if (eq == std::string_view::npos) {
                form.add(urlDecode(piece), "");
            } else {
                form.add(urlDecode(piece.substr(0, eq)), urlDecode(piece.substr(eq + 1)));
            }
        }
        start = end + 1;
    }
    return form;
}

void Form::add(std::string name, std::string value) {
    fields_.emplace_back(std::move(name), std::move(value));
}

bool Form::has(std::string_view name) const {
    for (const auto& field : fields_)
        if (field.first == name) return true;
    return false;
}

// The reference points into the form or at the shared empty string; has() tells a missing name
// from an empty value.
const std::string& Form::get(std::string_view name) const {
    for (const auto& field : fields_)
        if (field.first == name) return field.second;
    return emptyString();
}

std::string Form::encode() const {
    std::string out;
    for (const auto& [name, value] : fields_) {
        // Even a field with an empty name has written its '=', so out is empty only before the
        // first one.
        if (!out.empty()) out += '&';
        out += urlEncode(name);
        out += '=';
        out += urlEncode(value);
    }
    return out;
}

}  // namespace kelvora::common
