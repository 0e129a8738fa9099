/*
 * Runs the account side of the client API: sign-up, login, sessions, password reset and change of
 * number, plus the session lookup other code relies on. A sign-up or recovery goes through
 * requestOtp, which stores a hashed code with a payload, and then verifyOtp, which spends the code
 * and either creates the account or writes a short-lived grant. newPassword and updateAccount
 * later consume that grant, so the calls must come in that order. Session tokens and codes are
 * stored only as digests, and limits are enforced by conditional updates or under a row lock.
 */
#include "Accounts.h"

#include <algorithm>
#include <cctype>
#include <iostream>
#include <unordered_map>

#include "Ledger.h"
#include "RoomNodes.h"
#include "kelvora/common/JsonQuote.h"

namespace kelvora::api {

namespace {

using json = nlohmann::ordered_json;

// The order here is the contract with toUser, which reads these columns by position 0 to 12.
// Queries must alias the users table as u, and an extra column may only be added after this list,
// as authenticateMany does.
const char* kUserColumns =
    "u.id, u.name, u.email, u.mobile, u.image, u.r_code, u.facebook_id, u.coin, u.acc_name, "
    "u.acc_number, u.acc_ifsc, u.acc_mobile, u.acc_upi";

// Positions follow kUserColumns, so a column moved or inserted there must be moved here too. The
// id and coin go through std::stoll, which throws on text that is not a number.
User toUser(const Row& r) {
    User u;
    u.id = std::stoll(r[0]);
    u.name = r[1];
    u.email = r[2];
    u.mobile = r[3];
    u.image = r[4];
    u.rCode = r[5];
    u.facebookId = r[6];
    u.coin = std::stoll(r[7]);
    u.accName = r[8];
    u.accNumber = r[9];
    u.accIfsc = r[10];
    u.accMobile = r[11];
    u.accUpi = r[12];
    return u;
}

// The record id is mixed in so that the same digits give a different digest under each record.
// verifyOtp has to pass the very record string that requestOtp stored, or no code will match.
std::string codeHash(const std::string& record, const std::string& code) {
    return sha256Hex(record + ":" + code);
}

// Pictures are chosen avatars only: anything else would be fetched by every other player's app
// as a path under the uploads address.
std::string avatarOrDefault(const std::string& image) {
    // The prefix is 6 characters long, so a size of exactly 6 means nothing follows it. "AVTAR-12"
    // is kept, while "AVTAR-", "cat.png" and "AVTAR-../x" all become "AVTAR-0".
    if (image.rfind("AVTAR-", 0) != 0 || image.size() > 40 || image.size() == 6) return "AVTAR-0";
    for (char c : image.substr(6))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return "AVTAR-0";
    return image;
}

// Used for an unknown record, for malformed input and for a wrong code alike, so those replies do
// not differ.
Reply invalidOtp(const std::string& message = "Invalid OTP! Please try again.") {
    return Reply::fail("INVALID", message);
}

}  // namespace

Accounts::Accounts(Services& services) : s_(services) {
    dummyHash_ = s_.hasher.hash(randomHex(16));
}

// The table holds only the SHA-256 digest, so the token is hashed before the lookup. Empty or
// over-long tokens are turned away without hashing or a query, and a session whose expires_at
// equals the present second no longer counts.
std::optional<User> Accounts::authenticate(const std::string& token) {
    if (token.empty() || token.size() > 128) return std::nullopt;
    auto conn = s_.db.acquire();
    Rows rows = conn->query(std::string("SELECT ") + kUserColumns +
                                " FROM sessions s JOIN users u ON u.id = s.user_id "
                                "WHERE s.token_hash = ? AND s.expires_at > ?",
                            {sha256Hex(token), std::to_string(s_.now())});
    if (rows.empty()) return std::nullopt;
    return toUser(rows[0]);
}

// The result has one slot per token at the same index, and a slot stays empty when its token is
// malformed, unknown or expired. A token given twice fills both slots from the single row found.
std::vector<std::optional<User>> Accounts::authenticateMany(
    const std::vector<std::string>& tokens) {
    std::vector<std::optional<User>> users(tokens.size());
    std::vector<std::string> hashes(tokens.size());
    // The digests as one PostgreSQL array parameter; hex digits need no quoting in it.
    std::string list;
    for (size_t i = 0; i < tokens.size(); ++i) {
        // A skipped token keeps an empty string in hashes, which the last loop uses to leave its
        // slot unset.
        if (tokens[i].empty() || tokens[i].size() > 128) continue;
        hashes[i] = sha256Hex(tokens[i]);
        // Two tokens with digests ab and cd build "{ab,cd" here, and the closing brace follows
        // after the loop. The list stays empty when no token was usable, and then the query is not
        // run.
        list += (list.empty() ? "{" : ",") + hashes[i];
    }
    if (list.empty()) return users;
    list += '}';
    auto conn = s_.db.acquire();
    Rows rows = conn->query(std::string("SELECT ") + kUserColumns +
                                ", s.token_hash FROM sessions s JOIN users u ON u.id = s.user_id "
                                "WHERE s.token_hash = ANY(CAST(? AS TEXT[])) AND s.expires_at > ?",
                            {list, std::to_string(s_.now())});
    std::unordered_map<std::string, User> found;
    // The digest is the last selected column, after those toUser reads, so r.back() is the key
    // that leads a row back to its token. Rows may arrive in any order.
    for (const Row& r : rows) found.emplace(r.back(), toUser(r));
    for (size_t i = 0; i < tokens.size(); ++i)
        if (auto it = found.find(hashes[i]); !hashes[i].empty() && it != found.end())
            users[i] = it->second;
    return users;
}

std::optional<User> Accounts::byId(int64_t id) {
    auto conn = s_.db.acquire();
    Rows rows = conn->query(std::string("SELECT ") + kUserColumns + " FROM users u WHERE u.id = ?",
                            {std::to_string(id)});
    if (rows.empty()) return std::nullopt;
    return toUser(rows[0]);
}

// The e-mail is compared in lower case because sign-up stores it that way, while the mobile number
// must match as typed. The caller lends its connection. An empty identifier is refused first,
// since it would match a row with a blank mobile or e-mail.
std::optional<User> Accounts::byIdentifier(Connection& conn, const std::string& mobileOrEmail) {
    if (mobileOrEmail.empty()) return std::nullopt;
    Rows rows = conn.query(
        std::string("SELECT ") + kUserColumns + " FROM users u WHERE u.mobile = ? OR u.email = ?",
        {mobileOrEmail, lowerAscii(mobileOrEmail)});
    if (rows.empty()) return std::nullopt;
    return toUser(rows[0]);
}

// Returns nothing when the details are acceptable and a ready refusal otherwise. The format checks
// come first because they need no query. Nothing is locked or reserved, so a free number can be
// taken afterwards; createAccount therefore looks again.
std::optional<Reply> Accounts::checkSignUp(Connection& conn, const std::string& name,
                                           const std::string& email, const std::string& mobile,
                                           const std::string& password,
                                           const std::string& parentCode) {
    if (name.empty() || name.size() > 100)
        return Reply::fail("INVALID", "Please enter a shorter name.");
    if (!isEmail(email)) return Reply::fail("INVALID", "Please enter a valid e-mail address.");
    if (!isMobile(mobile)) return Reply::fail("INVALID", "Please enter a 10 digit mobile number.");
    if (password.size() < s_.settings.limits.passwordMinLength || password.size() > 128)
        return Reply::fail("INVALID", "The password needs at least " +
                                          std::to_string(s_.settings.limits.passwordMinLength) +
                                          " characters.");
    if (!conn.query("SELECT id FROM users WHERE mobile = ?", {mobile}).empty())
        return Reply::fail("EXIST", "This mobile number is already registered.");
    if (!conn.query("SELECT id FROM users WHERE email = ?", {lowerAscii(email)}).empty())
        return Reply::fail("EXIST", "This e-mail address is already registered.");
    // A referral code is optional, but one that was typed must exist at this point, so a typing
    // mistake is reported before any code is sent.
    if (!parentCode.empty() &&
        conn.query("SELECT id FROM users WHERE r_code = ?", {parentCode}).empty())
        return Reply::fail("INVALID", "This referral code is not known.");
    return std::nullopt;
}

Reply Accounts::userExist(const common::Form& f) {
    auto conn = s_.db.acquire();
    if (auto refusal = checkSignUp(*conn, f.get("name"), f.get("email"), f.get("mobile"),
                                   f.get("password"), f.get("parent_r_code")))
        return *refusal;
    // "NOT_OK" is what the app waits for: no account uses this number or address yet.
    return Reply::fail("NOT_OK", "The mobile number and e-mail address are free.");
}

// Counts the rows of the last 3600 seconds, used and replaced codes included. With a limit of 5, a
// count of 4 lets a fifth code through and a count of 5 is refused. COUNT(*) gives a row even when
// nothing matches, so recent[0] exists.
Reply Accounts::rateCheck(Connection& conn, const std::string& mobile, int64_t now) {
    Rows recent = conn.query("SELECT COUNT(*) FROM otps WHERE mobile = ? AND created_at > ?",
                             {mobile, std::to_string(now - 3600)});
    if (std::stoll(recent[0][0]) >= s_.settings.limits.otpPerMobilePerHour)
        return Reply::fail("TOO_MANY", "Too many codes were asked for. Please try later.");
    return Reply::ok();
}

// Each type only settles two things, the number to send to and the payload to keep: the sign-up
// details as JSON for SIGN_UP, the user id for the other two. The shared part at the end then
// stores and sends the code. The type is saved as the row's kind, which decides what verifyOtp
// does with the payload.
Reply Accounts::requestOtp(const common::Form& f) {
    const std::string& type = f.get("type");
    const int64_t now = s_.now();
    const Limits& limits = s_.settings.limits;
    std::string mobile, payload;
    if (type == "SIGN_UP") {
        json record;
        try {
            record = json::parse(f.get("data"));
        } catch (const std::exception&) {
            return Reply::fail("INVALID", "The sign-up details are missing.");
        }
        // A bare number or an array is valid JSON and passes the parse, so the object test is
        // needed before members are looked up.
        if (!record.is_object()) return Reply::fail("INVALID", "The sign-up details are missing.");
        // A missing member or one that is not a string reads as "", which the checks in
        // checkSignUp then refuse, except for the optional parent_r_code.
        auto field = [&](const char* name) {
            auto it = record.find(name);
            return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        for (const auto& [name, value] : record.items())
            if (value.is_string() && hasControlCharacters(value.get_ref<const std::string&>()))
                return Reply::fail("INVALID", kControlCharacters);
        // The number appears both in the form and inside the details. They must agree, since the
        // code goes to the number that will become the account's.
        if (field("mobile") != f.get("mobile"))
            return Reply::fail("INVALID", "The sign-up details are for another number.");
        const std::string image = avatarOrDefault(field("image"));
        {
            auto conn = s_.db.acquire();
            if (auto refusal = checkSignUp(*conn, field("name"), field("email"), field("mobile"),
                                           field("password"), field("parent_r_code")))
                return *refusal;
        }
        mobile = field("mobile");
        {
            // Checked before the slow hash as well, so that floods cost little.
            auto conn = s_.db.acquire();
            // No lock is held here, so parallel requests can all pass. The same count is repeated
            // under the row lock below, and that one is binding.
            if (Reply r = rateCheck(*conn, mobile, now); r.status != "OK") return r;
        }
        // The password is hashed now so that no plain password is ever stored.
        json pending = {{"name", field("name")},
                        {"email", lowerAscii(field("email"))},
                        {"mobile", mobile},
                        {"password_hash", s_.hasher.hash(field("password"))},
                        {"parent_r_code", field("parent_r_code")},
                        {"image", image}};
        // createAccount parses this text again once the code has come back, so both places must
        // use the same member names.
        payload = renderJson(pending);
    } else if (type == "FORGET_PASSWORD") {
        auto conn = s_.db.acquire();
        auto user = byIdentifier(*conn, f.get("mobile"));
        if (!user)
            return Reply::fail("NOT_FOUND",
                               "No account uses this mobile number or e-mail address.");
        mobile = user->mobile;  // the code goes to the registered number, whatever was typed
        payload = std::to_string(user->id);
    } else if (type == "CHANGE_MOBILE") {
        // The number is how an account is recovered: it changes only once a code sent to the
        // new number has come back, so the code goes there and is bound to the signed-in user.
        auto user = authenticate(f.get("token"));
        if (!user) return Reply::fail("NOT_VALID", "Your session has ended. Please log in again.");
        mobile = f.get("mobile");
        if (!isMobile(mobile))
            return Reply::fail("INVALID", "Please enter a 10 digit mobile number.");
        if (mobile == user->mobile)
            return Reply::fail("INVALID", "This is already your mobile number.");
        auto conn = s_.db.acquire();
        // An early answer only, made before a code is sent. The number can still be taken
        // meanwhile, so updateAccount checks it once more.
        if (!conn->query("SELECT id FROM users WHERE mobile = ?", {mobile}).empty())
            return Reply::fail("EXIST", "This mobile number is already registered.");
        payload = std::to_string(user->id);
    } else {
        return Reply::fail("INVALID", "Unknown one-time password type.");
    }

    // The record id goes back to the app and names this request in verifyOtp. The code itself goes
    // only to the sender and is stored as a digest, so the reply never reveals it.
    const std::string record = randomHex(16);
    const std::string code = randomDigits(limits.otpDigits);
    Reply refused = s_.db.transact(true, [&](Connection& conn) -> Reply {
        // The number's row is locked until this transaction ends, so requests for one number
        // count and insert one after another (PostgreSQL would otherwise let each count the
        // same rows). The count runs after the lock, so it sees every code committed before.
        conn.query(
            "INSERT INTO otp_numbers (mobile, last_at) VALUES (?, CAST(? AS BIGINT)) "
            "ON CONFLICT (mobile) DO UPDATE SET last_at = excluded.last_at",
            {mobile, std::to_string(now)});
        if (Reply r = rateCheck(conn, mobile, now); r.status != "OK") return r;
        // Only the newest code of a kind stays usable.
        conn.query("UPDATE otps SET used = 1 WHERE mobile = ? AND kind = ? AND used = 0",
                   {mobile, type});
        conn.query(
            "INSERT INTO otps (id, mobile, kind, code_hash, payload, device, created_at, "
            "expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {record, mobile, type, codeHash(record, code), payload, f.get("device"),
             std::to_string(now), std::to_string(now + limits.otpTtlSeconds)});
        return Reply::ok();
    });
    if (refused.status != "OK") return refused;
    // Sending waits until the transaction is over, so the number's lock is not held meanwhile and
    // the code can be verified as soon as it arrives. When sending fails the row remains and still
    // counts towards the hourly limit.
    if (!s_.otp.send(mobile, code, type))
        return Reply::fail("NOT_SENT", "The code could not be sent. Please try again.");
    Reply r = Reply::ok("A one-time password was sent.");
    r.data = json::array({record});
    return r;
}

// One conditional update both checks that the code is usable and counts the guess. With
// otpMaxAttempts at 5, five guesses raise attempts from 0 to 5 and the sixth matches no row, even
// if its digits are right.
Reply Accounts::verifyOtp(const common::Form& f) {
    const std::string& record = f.get("record");
    const std::string& otp = f.get("otp");
    const int64_t now = s_.now();
    if (record.empty() || record.size() > 64 || otp.empty() || otp.size() > 16) return invalidOtp();
    try {
        return s_.db.transact(true, [&](Connection& conn) -> Reply {
            // The guess takes one of the code's attempts before it is compared, in one
            // conditional update: parallel guesses cannot all pass the limit.
            Rows rows = conn.query(
                "UPDATE otps SET attempts = attempts + 1 WHERE id = ? AND used = 0 AND "
                "expires_at > CAST(? AS BIGINT) AND attempts < CAST(? AS BIGINT) "
                "RETURNING kind, code_hash, payload, mobile",
                {record, std::to_string(now), std::to_string(s_.settings.limits.otpMaxAttempts)});
            // The guess was already turned down, so this query only picks the message. The order
            // matters: unknown, then used, then expired, and what is left must have run out of
            // attempts.
            if (rows.empty()) {
                Rows why = conn.query("SELECT used, expires_at, attempts FROM otps WHERE id = ?",
                                      {record});
                if (why.empty()) return invalidOtp();
                // A code replaced by a newer one of the same kind is also marked used by
                // requestOtp, so it ends here too.
                if (why[0][0] != "0")
                    return Reply::fail("EXPIRED", "This code is no longer valid.");
                if (std::stoll(why[0][1]) <= now)
                    return Reply::fail("EXPIRED",
                                       "This code has expired. Please ask for a new one.");
                return Reply::fail("TOO_MANY", "Too many wrong codes. Please ask for a new one.");
            }
            const Row& r = rows[0];
            // A wrong code is answered by a return, not an exception, so that the attempt counted
            // above stays counted.
            if (!sameSecret(codeHash(record, otp), r[1])) return invalidOtp();
            // The pending sign-up (with its password hash) is not kept past its use.
            conn.query("UPDATE otps SET used = 1, payload = '' WHERE id = ?", {record});
            // The payload was returned by the first update, before the column was blanked, so r[2]
            // still holds the sign-up details.
            if (r[0] == "SIGN_UP") return createAccount(conn, r[2]);
            const std::string until = std::to_string(now + s_.settings.limits.resetGrantSeconds);
            // Here r[2] is the signed-in user's id and r[3] the new number. The grant binds the
            // two together, and updateAccount accepts no other pair.
            if (r[0] == "CHANGE_MOBILE") {
                conn.query(
                    "INSERT INTO mobile_grants (user_id, mobile, expires_at) VALUES (?, ?, ?)",
                    {r[2], r[3], until});
                return Reply::ok("The number is confirmed.");
            }
            // What remains is FORGET_PASSWORD. The grant remembers the device that entered the
            // code, and newPassword compares it with the device that sets the password.
            conn.query("INSERT INTO reset_grants (user_id, device, expires_at) VALUES (?, ?, ?)",
                       {r[2], f.get("device"), until});
            return Reply::ok("The code is right. Please choose a new password.");
        });
    } catch (const Refused& refused) {
        return refused.reply;
    }
}

// Runs inside verifyOtp's transaction on its connection, so spending the code, adding the user and
// booking the referral coins belong together. Every write must go through conn to stay part of it.
Reply Accounts::createAccount(Connection& conn, const std::string& payload) {
    json p = json::parse(payload);
    const std::string name = p.value("name", ""), email = p.value("email", ""),
                      mobile = p.value("mobile", ""), parentCode = p.value("parent_r_code", "");
    // Someone else may have registered the number or address since the code was requested. The
    // refusal is thrown so that the transaction is left by an exception, and verifyOtp turns it
    // back into a reply.
    if (!conn.query("SELECT id FROM users WHERE mobile = ? OR email = ?", {mobile, email}).empty())
        throw Refused{
            Reply::fail("EXIST", "This mobile number or e-mail address is already registered.")};
    std::string parentId;
    if (!parentCode.empty()) {
        Rows parent = conn.query("SELECT id FROM users WHERE r_code = ?", {parentCode});
        // A code that has disappeared since the first check does not stop the sign-up. parentId
        // then stays empty, and NULLIF in the insert turns it into NULL.
        if (!parent.empty()) parentId = parent[0][0];
    }
    const int64_t now = s_.now();
    Rows created;
    // The loop ends once the insert has returned a row. Codes already taken are retried while
    // attempt is 0 to 20, so 21 clashes are tolerated and the 22nd throws.
    for (int attempt = 0; created.empty(); ++attempt) {
        std::string code = randomCode(8);
        if (!conn.query("SELECT id FROM users WHERE r_code = ?", {code}).empty()) {
            if (attempt > 20) throw std::runtime_error("no free referral code");
            continue;
        }
        created = conn.query(
            "INSERT INTO users (name, email, mobile, password_hash, image, r_code, parent_id, "
            "created_at) VALUES (?, ?, ?, ?, ?, ?, CAST(NULLIF(?, '') AS BIGINT), ?) RETURNING id",
            {name, email, mobile, p.value("password_hash", ""), p.value("image", "AVTAR-0"), code,
             parentId, std::to_string(now)});
    }
    const std::string userId = created[0][0];
    int64_t coins = s_.service.current()->referralCoins;
    // The coins go to the referrer, with the new user's id as the booking's reference. A referral
    // amount of zero books nothing.
    if (!parentId.empty() && coins > 0)
        Ledger::book(conn, std::stoll(parentId), coins, "REFERRAL", userId, "", now);
    Reply r = Reply::ok("Your account is ready.");
    r.data = json::array({userId});
    return r;
}

// Works in steps: find the account, take one attempt, compare the password, then open a session.
// The slow comparison lies between two short transactions, so no row lock is held while it runs.
Reply Accounts::login(const common::Form& f) {
    const std::string& id = f.get("email");
    const std::string& password = f.get("password");
    const int64_t now = s_.now();
    const Limits& limits = s_.settings.limits;
    std::optional<User> user;
    {
        auto conn = s_.db.acquire();
        user = byIdentifier(*conn, id);
    }
    const Reply wrong = Reply::fail("INVALID", "Wrong mobile number or password.");
    if (!user) {
        // The result is ignored. The call makes an unknown account cost a comparison as well, and
        // the reply is the same as for a wrong password.
        s_.hasher.verify(password, dummyHash_);
        return wrong;
    }
    const std::string uid = std::to_string(user->id);
    // Each guess takes one of the account's attempts before the slow hash, in one conditional
    // update, so guesses arriving together cannot all pass a check made before any of them
    // failed. The attempt that reaches the limit locks the account at once; a right password
    // lifts the lock again. An expired lock starts the count anew.
    Rows reserved = s_.db.transact(true, [&](Connection& conn) {
        // SET expressions read the old column values, which is why the new count is worked out
        // twice. With a limit of 5, a row at 4 failures goes to 5 and gets its lock time. Once
        // that time has passed, locked_until is still above 0, so the next guess sets the count to
        // 1 and the lock to 0.
        return conn.query(
            "UPDATE users SET failed_logins = CASE WHEN locked_until > 0 THEN 1 "
            "ELSE failed_logins + 1 END, locked_until = CASE WHEN (CASE WHEN locked_until > 0 "
            "THEN 1 ELSE failed_logins + 1 END) >= CAST(? AS BIGINT) THEN CAST(? AS BIGINT) "
            "ELSE 0 END WHERE id = ? AND locked_until <= CAST(? AS BIGINT) RETURNING password_hash",
            {std::to_string(limits.loginMaxFailures), std::to_string(now + limits.loginLockSeconds),
             uid, std::to_string(now)});
    });
    // No row means that the account is locked or has gone. Minutes are rounded up: 61 seconds left
    // gives (61 + 59) / 60 = 2. A lock that has just ended, or a missing user, gives 0, which is
    // raised to 1.
    if (reserved.empty()) {
        auto conn = s_.db.acquire();
        Rows lock = conn->query("SELECT locked_until FROM users WHERE id = ?", {uid});
        const int64_t until = lock.empty() ? now : std::stoll(lock[0][0]);
        return Reply::fail("LOCKED",
                           "Too many wrong passwords. Please try again in " +
                               std::to_string(std::max<int64_t>(1, (until - now + 59) / 60)) +
                               " minutes or reset your password.");
    }
    // A wrong password leaves its attempt counted.
    if (password.size() > 128 || !s_.hasher.verify(password, reserved[0][0])) return wrong;
    // The plain token exists only in this reply. The table gets its digest, so a lost token cannot
    // be read back and the user has to log in again.
    const std::string token = randomHex(32);
    s_.db.transact(true, [&](Connection& conn) {
        // Also takes back the attempt this login used, and the lock if that attempt was the one
        // reaching the limit.
        conn.query("UPDATE users SET failed_logins = 0, locked_until = 0 WHERE id = ?", {uid});
        conn.query(
            "INSERT INTO sessions (token_hash, user_id, created_at, expires_at) VALUES (?, ?, ?, "
            "?)",
            {sha256Hex(token), uid, std::to_string(now),
             std::to_string(now + limits.sessionDays * 86400)});
        // Each login clears away the user's own expired sessions. The new one has a later expiry
        // and other devices' live sessions are untouched.
        conn.query("DELETE FROM sessions WHERE user_id = ? AND expires_at <= ?",
                   {uid, std::to_string(now)});
    });
    Reply r = Reply::ok("Welcome back.");
    r.data = json::array({json{{"id", uid}, {"token", token}}});
    return r;
}

Reply Accounts::logout(const std::string& token) {
    // Ending a session that is already gone is not an error: the app is signing out anyway.
    if (!token.empty() && token.size() <= 128)
        s_.db.transact(true, [&](Connection& conn) {
            conn.query("DELETE FROM sessions WHERE token_hash = ?", {sha256Hex(token)});
        });
    return Reply::ok("You are signed out.");
}

// RETURNING yields one row per deleted session, so the size of the result is the count, and 0
// means that none was open. It works on the caller's connection and so belongs to the caller's
// transaction.
int64_t Accounts::endSessions(Connection& conn, int64_t userId) {
    return static_cast<int64_t>(
        conn.query("DELETE FROM sessions WHERE user_id = ? RETURNING user_id",
                   {std::to_string(userId)})
            .size());
}

// Only looks the account up; it sends nothing and stores nothing. The code is made by a later
// requestOtp call with type FORGET_PASSWORD.
Reply Accounts::forget(const common::Form& f) {
    auto conn = s_.db.acquire();
    if (!byIdentifier(*conn, f.get("email")))
        return Reply::fail("NOT_FOUND", "No account uses this mobile number or e-mail address.");
    return Reply::ok("A code will be sent to your registered mobile number.");
}

// Two proofs are accepted: a session of the same account, or an unused grant left by verifyOtp. An
// unknown account gets the same refusal as a missing grant.
Reply Accounts::newPassword(const common::Form& f, const std::optional<User>& sessionUser) {
    const std::string& password = f.get("password");
    const int64_t now = s_.now();
    const Reply notAllowed =
        Reply::fail("NOT_ALLOWED", "Please confirm your number with a one-time password first.");
    std::optional<User> user;
    {
        auto conn = s_.db.acquire();
        user = byIdentifier(*conn, f.get("mobile"));
    }
    if (!user) return notAllowed;
    if (password.size() < s_.settings.limits.passwordMinLength || password.size() > 128)
        return Reply::fail("INVALID", "The password needs at least " +
                                          std::to_string(s_.settings.limits.passwordMinLength) +
                                          " characters.");
    // Being signed in counts only for one's own account. A session of user 7 that names the number
    // of user 8 still needs a grant for user 8.
    const bool ownNumber = sessionUser && sessionUser->id == user->id;
    // Hashing is slow, so it is done before the transaction starts rather than while rows are
    // locked.
    const std::string hash = s_.hasher.hash(password);
    const std::string uid = std::to_string(user->id);
    return s_.db.transact(true, [&](Connection& conn) -> Reply {
        if (!ownNumber) {
            // A grant stored without a device fits any device; otherwise the two must be equal.
            // Only the newest match is needed, because its existence is all that is tested.
            Rows grant = conn.query(
                "SELECT id FROM reset_grants WHERE user_id = ? AND used = 0 AND expires_at > ? "
                "AND (device = '' OR device = ?) ORDER BY id DESC LIMIT 1",
                {uid, std::to_string(now), f.get("device")});
            if (grant.empty()) return notAllowed;
            // All of the user's grants are spent, not just the one found, so an older one cannot
            // change the password again.
            conn.query("UPDATE reset_grants SET used = 1 WHERE user_id = ?", {uid});
        }
        // A reset also lifts a login lock, as the message in login promises.
        conn.query(
            "UPDATE users SET password_hash = ?, failed_logins = 0, locked_until = 0 WHERE id = ?",
            {hash, uid});
        // Every device signs in again with the new password.
        conn.query("DELETE FROM sessions WHERE user_id = ?", {uid});
        return Reply::ok("Your password was changed. Please log in again.");
    });
}

Reply Accounts::updateAccount(const User& user, const common::Form& f) {
    const std::string& mobile = f.get("mobile");
    if (!isMobile(mobile)) return Reply::fail("INVALID", "Please enter a 10 digit mobile number.");
    if (mobile == user.mobile) return Reply::ok("Your mobile number is saved.");
    const std::string uid = std::to_string(user.id);
    try {
        return s_.db.transact(true, [&](Connection& conn) -> Reply {
            // Comes before the grant is touched, so a number that is already registered does not
            // use up the confirmation.
            if (!conn.query("SELECT id FROM users WHERE mobile = ?", {mobile}).empty())
                return Reply::fail("EXIST", "This mobile number is already registered.");
            // Only a number whose code came back (CHANGE_MOBILE) may become the account's, once.
            Rows grant = conn.query(
                "UPDATE mobile_grants SET used = 1 WHERE user_id = ? AND mobile = ? AND used = 0 "
                "AND expires_at > CAST(? AS BIGINT) RETURNING id",
                {uid, mobile, std::to_string(s_.now())});
            if (grant.empty())
                return Reply::fail("NOT_ALLOWED",
                                   "Please confirm the new number with the one-time password "
                                   "sent to it.");
            conn.query("UPDATE users SET mobile = ? WHERE id = ?", {mobile, uid});
            return Reply::ok("Your mobile number is saved.");
        });
    } catch (const DbError& e) {
        // Two accounts can both pass the SELECT above before either has written. The later update
        // then fails as a unique violation, which is answered like the ordinary case; other
        // database errors go on to the caller.
        if (e.uniqueViolation())
            return Reply::fail("EXIST", "This mobile number is already registered.");
        throw;
    }
}

namespace {

using kelvora::common::appendJsonString;  // stored text is valid UTF-8 (requests are cleaned on
                                          // entry)

// {"name":"value",...} from pairs, in order.
void appendObject(std::string& out,
                  std::initializer_list<std::pair<const char*, std::string_view>> fields) {
    // Names are copied unescaped, so they must be plain literals. Values are quoted as JSON
    // strings, numbers too: the pair {"id", "7"} becomes {"id":"7"}. An empty list gives {}.
    out += '{';
    bool first = true;
    for (const auto& [name, value] : fields) {
        if (!first) out += ',';
        first = false;
        out += '"';
        out += name;
        out += "\":";
        appendJsonString(out, value);
    }
    out += '}';
}

}  // namespace

Reply Accounts::userInfo(const User& u) {
    // Fetched once and kept for the whole reply, so that all blocks come from the same
    // configuration even if a new one is loaded meanwhile.
    auto config = s_.service.current();
    // These need names because appendObject receives only string views, and id is used in two of
    // the objects.
    const std::string id = std::to_string(u.id), coin = std::to_string(u.coin);
    // The configuration blocks are rendered once per configuration, not per request; this is
    // the request every app sends most, so the rest is written straight into the body.
    Reply r;
    std::string& out = r.raw;
    // The extra 1024 bytes leave room for the keys and the user's own fields. It is only a
    // starting size, and a longer body simply grows.
    out.reserve(config->gameConstrainsJson.size() + config->gameInfoJson.size() +
                config->ludoDataJson.size() + config->snakeDataJson.size() + 1024);
    out += R"({"status":"OK","message":"","data":{"game_constrains":)";
    out += config->gameConstrainsJson;
    out += R"(,"user":)";
    appendObject(out, {{"id", id},
                       {"name", u.name},
                       {"email", u.email},
                       {"image", u.image},
                       {"r_code", u.rCode},
                       {"coin", coin},
                       {"facebook_id", u.facebookId},
                       {"mobile", u.mobile}});
    out += R"(,"game_info":)";
    if (!s_.roomNodes) {
        out += config->gameInfoJson;
    } else {
        // A live node of each game when Redis names one, else the configured server.
        std::string ludo = s_.roomNodes->pick("ludo", config->ludoKeyJson);
        std::string snakes = s_.roomNodes->pick("snakes", config->snakeKeyJson);
        out += R"({"offers":)";
        out += config->offersJson;
        out += R"(,"ludo_server":)";
        // An empty pick means that no live node was named. Ludo and snakes fall back separately,
        // so one can use a live node while the other uses its configured server.
        out += ludo.empty() ? config->ludoServerJson : ludo;
        out += R"(,"snake_server":)";
        out += snakes.empty() ? config->snakeServerJson : snakes;
        out += '}';
    }
    out += R"(,"LUDO_DATA":)";
    out += config->ludoDataJson;
    out += R"(,"SNAKE_DATA":)";
    out += config->snakeDataJson;
    out += R"(,"account":)";
    appendObject(out, {{"name", u.accName},
                       {"number", u.accNumber},
                       {"ifsc", u.accIfsc},
                       {"mobile", u.accMobile},
                       {"upi_id", u.accUpi},
                       {"id", id}});
    // The first brace closes data and the second the reply. The body is assembled by hand, so a
    // block added above must bring its own leading comma and balanced braces.
    out += "}}";
    return r;
}

}  // namespace kelvora::api
