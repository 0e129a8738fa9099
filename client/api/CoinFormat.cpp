/*
 * Formats a decimal amount held as text without passing it through a floating-point type.
 * canonicalDecimal trims and checks the text, and formatRupees hands the result to one shared ICU
 * formatter. Both a rejected text and an ICU failure give the caller the input back as it was,
 * blanks included.
 */
#include "api/CoinFormat.h"

#include <unicode/currunit.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

#include <cctype>

namespace {

// Accepts [blanks][+|-]digits[.digits][blanks] or [sign].digits; returns the canonical text
// ICU's decimal parser reads, or "" when the text is not such a number.
std::string canonicalDecimal(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    std::string out;
    size_t i = b;
    if (i < e && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-') out += '-';
        ++i;
    }
    int digits = 0;
    bool point = false;
    for (; i < e; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            out += c;
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
            // A bare leading point gets its zero: "-.5" gives "-0.5".
            if (digits == 0) out += '0';
            out += c;
        } else {
            return "";
        }
    }
    if (digits == 0) return "";
    // The digit check above guarantees that out is not empty, so back() has a character to read;
    // "7." becomes "7".
    if (out.back() == '.') out.pop_back();
    return out;
}

}  // namespace

std::string formatRupees(const std::string& amount) {
    const std::string number = canonicalDecimal(amount);
    if (number.empty()) return amount;
    UErrorCode status = U_ZERO_ERROR;
    // Built on the first call and reused by later ones, since none of its settings depend on the
    // amount.
    static const icu::number::LocalizedNumberFormatter formatter = [] {
        UErrorCode s = U_ZERO_ERROR;
        return icu::number::NumberFormatter::withLocale(icu::Locale("hi", "IN"))
            .unit(icu::CurrencyUnit(u"INR", s))
            .precision(icu::number::Precision::fixedFraction(2))
            .roundingMode(UNUM_ROUND_HALFUP)
            .grouping(UNUM_GROUPING_AUTO);
    }();
    const auto formatted = formatter.formatDecimal(number, status);
    if (U_FAILURE(status)) return amount;
    icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status)) return amount;
    std::string out;
    text.toUTF8String(out);
    return out;
}
