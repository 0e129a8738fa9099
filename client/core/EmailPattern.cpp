/*
 * Checks a text against the address pattern with PCRE2's DFA matcher. The length test comes first,
 * then a pattern compiled once and shared by later calls. If compilation fails, every address is
 * refused.
 */
#include "core/EmailPattern.h"

// Must stand before the include: pcre2.h uses it to map the generic names to the 8-bit functions.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <iostream>

namespace {

class CompiledPattern {
  public:
    CompiledPattern() {
        int error = 0;
        PCRE2_SIZE offset = 0;
        // DOLLAR_ENDONLY: "$" must not match before a final newline.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(EmailPattern::pattern),
                              PCRE2_ZERO_TERMINATED,
                              PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_NO_AUTO_CAPTURE,
                              &error, &offset, nullptr);
        if (code_ == nullptr) {
            std::cerr << "EmailPattern: pattern does not compile at " << offset << "\n";
            return;
        }
        context_ = pcre2_match_context_create(nullptr);
        // A backstop only: the automaton's work is already bounded by the text length.
        pcre2_set_match_limit(context_, 1'000'000);
        pcre2_set_depth_limit(context_, 1'000);
    }
    ~CompiledPattern() {
        pcre2_match_context_free(context_);
        pcre2_code_free(code_);
    }

    bool matches(std::string_view text) const {
        if (code_ == nullptr) return false;
        // Created per call, as match data is written during matching and the compiled pattern is
        // shared. One offset pair is enough because only the sign of rc matters; 0 means the pair
        // could not hold all matches, and still counts as one.
        pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
        std::array<int, 1000> workspace;
        int rc = pcre2_dfa_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                 PCRE2_ANCHORED | PCRE2_ENDANCHORED, data, context_,
                                 workspace.data(), workspace.size());
        pcre2_match_data_free(data);
        if (rc == PCRE2_ERROR_DFA_WSSIZE || rc == PCRE2_ERROR_MATCHLIMIT)
            std::cerr << "EmailPattern: matcher limit reached (" << rc << ")\n";
        // Negative results are "no match", invalid UTF-8 or a limit: all refusals.
        return rc >= 0;
    }

  private:
    pcre2_code* code_ = nullptr;
    pcre2_match_context* context_ = nullptr;
};

}  // namespace

bool EmailPattern::matches(std::string_view text) {
    // 254 bytes go on to the matcher and 255 are refused without compiling or running anything.
    if (text.size() > maxLength) return false;
    static const CompiledPattern compiled;
    return compiled.matches(text);
}
