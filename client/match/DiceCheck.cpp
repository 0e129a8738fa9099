/*
 * Records the dice rolls of one match and compares them with the seed revealed at its end. hear
 * takes the messages in order: a deal clears the record and stores the commitment, rolls are
 * appended, and an ending message hands over to judge. judge checks the seed against the
 * commitment, then recomputes each roll with rollAt from its position in the record. A roll missed
 * or stored twice would therefore shift all later ones.
 */
#include "match/DiceCheck.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>

#include "matchlink/MatchMessage.h"

namespace {

// Two lowercase digits for each byte, high half first: 175 becomes "af".
std::string hex(const unsigned char* data, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

std::string lower(std::string s) {
    // The character is taken as unsigned char because std::tolower is undefined for negative
    // values other than EOF.
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Text from the server going into a sentence on screen: kept short and printable.
std::string shown(const std::string& s) {
    std::string out;
    // Works on bytes, so a two-byte UTF-8 letter shows as two question marks.
    for (unsigned char c : s.substr(0, 40)) out.push_back(c >= 0x20 && c < 0x7f ? char(c) : '?');
    return out;
}

}  // namespace

std::string DiceCheck::Verdict::text() const {
    const std::string match = matchId.empty() ? "" : " of match " + shown(matchId);
    switch (kind) {
        case Kind::Verified:
            return "Dice verified: " +
                   (rolls == 1 ? std::string("the one roll")
                               : "all " + std::to_string(rolls) + " rolls") +
                   match + " came from the seed the server committed to";
        case Kind::Failed:
            return "Warning: the dice" + match + " failed the fairness check (" + problem + ")";
        case Kind::NotChecked:
            break;
    }
    return "Warning: the dice" + match + " could not be checked (" + problem + ")";
}

// The HMAC key is the seed; the message is the roll number as eight bytes, highest first, then a
// round byte. Number 258 gives six zeros, 1, 2 and the round. The first digest byte below 252
// decides the face: 200 gives 1 + 200 % 6 = 3, while 253 is passed over.
int DiceCheck::rollAt(const Seed& seed, std::uint64_t number) {
    unsigned char message[9];
    for (int i = 0; i < 8; ++i) message[i] = static_cast<unsigned char>(number >> (56 - 8 * i));
    // A further round is needed only when all 32 digest bytes are 252 or more; the changed round
    // byte then gives a new digest.
    for (unsigned round = 0; round < 256; ++round) {
        message[8] = static_cast<unsigned char>(round);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha256(), seed.data(), static_cast<int>(seed.size()), message, sizeof message,
             digest, &length);
        // 252 is the largest multiple of 6 below 256: only those bytes keep the faces even.
        for (unsigned int i = 0; i < length; ++i)
            if (digest[i] < 252) return 1 + digest[i] % 6;
    }
    return 0;  // unreachable in practice (about once in 10^76 rolls per round)
}

std::string DiceCheck::commitmentOf(const Seed& seed) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(seed.data(), seed.size(), digest);
    return hex(digest, sizeof digest);
}

std::optional<DiceCheck::Seed> DiceCheck::parseSeed(const std::string& text) {
    Seed seed{};
    // Checking the length first keeps both digit indexes in the loop within the text.
    if (text.size() != seed.size() * 2) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (std::size_t i = 0; i < seed.size(); ++i) {
        const int hi = nibble(text[2 * i]), lo = nibble(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        seed[i] = static_cast<unsigned char>(hi * 16 + lo);
    }
    return seed;
}

std::optional<DiceCheck::Verdict> DiceCheck::hear(const MatchMessage& m) {
    // Assigning a fresh object drops everything from the match before, so roll numbers start again
    // at zero.
    if (m.is("START_DEAL")) {
        *this = DiceCheck();
        dealt_ = true;
        matchId_ = m.textOr("MATCH_ID");
        commitment_ = m.textOr("COMMITMENT");
        return std::nullopt;
    }
    if (m.is("WINNER_PLAYER") || m.is("WINNER_PLAYERS") || m.is("DRAW_GAME") ||
        m.is("MATCH_STOPPED")) {
        // judge reads dealt_, so the flag is cleared only afterwards.
        Verdict v = judge(m.textOr("MATCH_ID"), m.textOr("SEED"));
        dealt_ = false;
        return v;
    }
    if (!dealt_) return std::nullopt;
    // The old flag is read before it is overwritten, so it covers only the message directly after
    // "RESET_GOTI". With a "TURN" between them, the next "DICE_ROLL" counts as a new roll.
    const bool afterReset = afterReset_;
    afterReset_ = m.is("RESET_GOTI");
    if (m.is("DICE_ROLL")) {
        const std::string player = m.textOr("PLAYER");
        const auto value = m.integer("VALUE");
        // A player back from a drop or the background is sent the pending roll again, after
        // the positions: that repeat has no number of its own.
        if (afterReset && rollPending_ && value && !rolls_.empty() &&
            rolls_.back().player == player && rolls_.back().value == *value)
            return std::nullopt;
        // Counted from one for the player: with two rolls stored, this is roll "3". It is still
        // stored below, with value 0, so that later rolls keep their numbers.
        if (!value) unreadable_.push_back(std::to_string(rolls_.size() + 1));
        rolls_.push_back({player, value.value_or(0)});
        rollPending_ = true;
    } else if (m.is("DICE_ROLL_DONE_COMPLETE") || m.is("TURN") || m.is("TURN_MISS")) {
        // Once the roll is played or the turn moves on, an equal roll after a reset is a new one
        // and must be counted.
        rollPending_ = false;
    }
    return std::nullopt;
}

// The order of the checks matters: the verdict stays NotChecked until both a commitment and a seed
// are there, is Failed from then on, and becomes Verified only after the last roll agrees.
DiceCheck::Verdict DiceCheck::judge(const std::string& matchId, const std::string& seedText) const {
    Verdict v;
    v.matchId = matchId.empty() ? matchId_ : matchId;
    if (!dealt_ || commitment_.empty()) {
        v.problem = "no commitment was announced at the deal";
        return v;
    }
    if (seedText.empty()) {
        v.problem = "the server revealed no seed";
        return v;
    }
    v.kind = Verdict::Kind::Failed;
    // The ids are compared only when both are known; a result without one is judged as the match
    // dealt.
    if (!matchId.empty() && !matchId_.empty() && matchId != matchId_) {
        v.problem = "the result names another match";
        return v;
    }
    const auto seed = parseSeed(seedText);
    if (!seed) {
        v.problem = "the revealed seed is not 64 hex digits";
        return v;
    }
    // commitmentOf writes lowercase digits, so the announced text is lowered to match.
    if (commitmentOf(*seed) != lower(commitment_)) {
        v.problem = "the revealed seed does not match the commitment";
        return v;
    }
    // Must come before the loop, where the stored 0 would be reported as a roll that showed 0.
    if (!unreadable_.empty()) {
        v.problem = "roll " + unreadable_.front() + " had no readable value";
        return v;
    }
    // The seed numbers rolls from zero and the message from one: n = 4 is "roll 5".
    for (std::size_t n = 0; n < rolls_.size(); ++n) {
        const int expected = rollAt(*seed, n);
        if (rolls_[n].value != expected) {
            v.problem = "roll " + std::to_string(n + 1) + " showed " +
                        std::to_string(rolls_[n].value) + ", the seed gives " +
                        std::to_string(expected);
            // The n rolls before this one agreed with the seed.
            v.rolls = static_cast<int>(n);
            return v;
        }
    }
    v.kind = Verdict::Kind::Verified;
    v.rolls = static_cast<int>(rolls_.size());
    return v;
}
