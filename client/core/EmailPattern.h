// The e-mail address check of the sign-up and profile forms.
#pragma once

#include <cstddef>
#include <string_view>

// Whole-text test of an address against the e-mail pattern, where a word character is a
// Unicode letter, digit or underscore. The pattern backtracks exponentially on some
// failing inputs, so it runs on PCRE2's automaton matcher, whose time grows only with
// the length of the text, and texts longer than an address can be are refused at once.
class EmailPattern {
  public:
    static constexpr const char* pattern =
        "^(([\\w-]+\\.)+[\\w-]+|([a-zA-Z]{1}|[\\w-]{2,}))@((([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])"
        "\\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-1]?[0-9]{1,2}|25[0-5]|2[0-4][0-9])\\.([0-"
        "1]"
        "?[0-9]{1,2}|25[0-5]|2[0-4][0-9])){1}|([a-zA-Z]+[\\w-]+\\.)+[a-zA-Z]{2,4})$";
    // The longest address a mail path carries (RFC 5321).
    static constexpr std::size_t maxLength = 254;

    // Yes when the whole text (valid UTF-8, at most maxLength bytes) matches the pattern.
    static bool matches(std::string_view text);
};
