/*
 * Creates the service's tables and indexes from one script that serves PostgreSQL and a second
 * engine, filling in the key column's type at run time. Each statement says IF NOT EXISTS, so a
 * repeated start changes nothing, and a column edited here does not reach a table that already
 * exists. Referenced tables come before those that point to them: users first, matches before
 * match_players. The database itself keeps several rules: mobile, email and r_code are unique
 * among users, coin cannot fall below 0, and the ledger holds one row per kind, ref and user.
 */
#include "Schema.h"

#include <string>

namespace kelvora::api {

namespace {

// Written once for both engines; {ID} is the engine's auto-increment key.
const char* kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id {ID},
  name TEXT NOT NULL,
  email TEXT NOT NULL,
  mobile TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  image TEXT NOT NULL DEFAULT '',
  r_code TEXT NOT NULL,
  parent_id BIGINT,
  coin BIGINT NOT NULL DEFAULT 0 CHECK (coin >= 0),
  facebook_id TEXT NOT NULL DEFAULT '',
  acc_name TEXT NOT NULL DEFAULT '',
  acc_number TEXT NOT NULL DEFAULT '',
  acc_ifsc TEXT NOT NULL DEFAULT '',
  acc_mobile TEXT NOT NULL DEFAULT '',
  acc_upi TEXT NOT NULL DEFAULT '',
  failed_logins BIGINT NOT NULL DEFAULT 0,
  locked_until BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS users_mobile ON users (mobile);
CREATE UNIQUE INDEX IF NOT EXISTS users_email ON users (email);
CREATE UNIQUE INDEX IF NOT EXISTS users_r_code ON users (r_code);

CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users (id),
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_user ON sessions (user_id);

CREATE TABLE IF NOT EXISTS otps (
  id TEXT PRIMARY KEY,
  mobile TEXT NOT NULL,
  kind TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  payload TEXT NOT NULL DEFAULT '',
  device TEXT NOT NULL DEFAULT '',
  attempts BIGINT NOT NULL DEFAULT 0,
  used BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS otps_mobile ON otps (mobile, created_at);

-- One row per number that was sent a code: locked while a new code is counted and stored.
CREATE TABLE IF NOT EXISTS otp_numbers (
  mobile TEXT PRIMARY KEY,
  last_at BIGINT NOT NULL
);

CREATE TABLE IF NOT EXISTS reset_grants (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  device TEXT NOT NULL DEFAULT '',
  used BIGINT NOT NULL DEFAULT 0,
  expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS reset_grants_user ON reset_grants (user_id);

-- A new mobile number confirmed with a code sent to it, waiting for UPDATE_ACCOUNT.
CREATE TABLE IF NOT EXISTS mobile_grants (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  mobile TEXT NOT NULL,
  used BIGINT NOT NULL DEFAULT 0,
  expires_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS mobile_grants_user ON mobile_grants (user_id);

CREATE TABLE IF NOT EXISTS ledger (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  amount BIGINT NOT NULL,
  kind TEXT NOT NULL,
  ref TEXT NOT NULL,
  balance_after BIGINT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
CREATE UNIQUE INDEX IF NOT EXISTS ledger_once ON ledger (kind, ref, user_id);
CREATE INDEX IF NOT EXISTS ledger_user ON ledger (user_id, id);

-- How a match was settled, so it is never both paid out and given back: after its prize a
-- refund is refused; after a takeover's refund ("TAKEOVER") its prize is refused.
CREATE TABLE IF NOT EXISTS match_settlements (
  match_id TEXT PRIMARY KEY,
  kind TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS orders (
  id TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users (id),
  amount BIGINT NOT NULL,
  status BIGINT NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS orders_user ON orders (user_id, created_at);

CREATE TABLE IF NOT EXISTS payouts (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  amount BIGINT NOT NULL,
  transfer_type TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  number TEXT NOT NULL DEFAULT '',
  ifsc TEXT NOT NULL DEFAULT '',
  mobile TEXT NOT NULL DEFAULT '',
  status BIGINT NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  decided_at BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS payouts_user ON payouts (user_id, created_at);

CREATE TABLE IF NOT EXISTS matches (
  match_id TEXT PRIMARY KEY,
  game TEXT NOT NULL,
  mode TEXT NOT NULL,
  entry_fee BIGINT NOT NULL,
  prize BIGINT NOT NULL,
  result TEXT NOT NULL,
  commitment TEXT NOT NULL DEFAULT '',
  seed TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);

CREATE TABLE IF NOT EXISTS match_players (
  match_id TEXT NOT NULL REFERENCES matches (match_id),
  user_id BIGINT NOT NULL REFERENCES users (id),
  place BIGINT NOT NULL,
  prize BIGINT NOT NULL,
  game TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (match_id, user_id)
);
CREATE INDEX IF NOT EXISTS match_players_user ON match_players (user_id, game, created_at);
CREATE INDEX IF NOT EXISTS match_players_day ON match_players (created_at);

CREATE TABLE IF NOT EXISTS complaints (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  email TEXT NOT NULL,
  created_at BIGINT NOT NULL
);

CREATE TABLE IF NOT EXISTS challenges (
  id {ID},
  user_id BIGINT NOT NULL REFERENCES users (id),
  kind TEXT NOT NULL,
  room_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  coin TEXT NOT NULL DEFAULT '',
  fb_id TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL
);
)SQL";

}  // namespace

// Inserts depend on the constraints made here. A second ledger row with the same kind, ref and
// user_id violates ledger_once, so repeating a booking cannot add a second row, while two users
// may share a kind and ref. The primary key of match_settlements likewise leaves room for one kind
// per match. Optional texts are NOT NULL with an empty default, so an insert may omit them and a
// reader meets no null there; parent_id in users is the column that may be null.
void ensureSchema(Database& db) {
    std::string sql = kSchema;
    // Either text gives a key the database assigns on insert. It already contains PRIMARY KEY, so
    // a table using {ID} must not declare another one.
    const std::string id =
        db.postgres() ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    // Each turn searches from the start again and replaces the four characters of one placeholder,
    // so "id {ID}," becomes "id BIGSERIAL PRIMARY KEY," on PostgreSQL. The loop ends because
    // neither replacement contains {ID}.
    for (size_t at; (at = sql.find("{ID}")) != std::string::npos;) sql.replace(at, 4, id);
    // One connection is kept for the whole script, because an advisory lock belongs to the session
    // that took it and must be released there.
    auto conn = db.acquire();
    // Even with IF NOT EXISTS, two PostgreSQL sessions creating the same table at once can
    // collide, as both may find it missing. The lock makes the later one wait and then find the
    // tables present. Both calls must name the same number.
    if (db.postgres()) {
        // Several servers may start at once against one database.
        conn->script("SELECT pg_advisory_lock(5150);" + sql + "SELECT pg_advisory_unlock(5150);");
    } else {
        // The advisory lock functions belong to PostgreSQL, so the other engine gets the bare
        // script.
        conn->script(sql);
    }
}

}  // namespace kelvora::api
