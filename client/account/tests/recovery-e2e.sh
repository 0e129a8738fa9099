#!/usr/bin/env bash
# End to end against the real API server, through the real screens: a player resets a
# forgotten password with the code from the outbox and signs in with the new one, while the
# old password and the old sessions stop working; a stranger who knows only the number cannot
# reset it; a mobile change on the profile takes effect only after the code sent to the new
# number has come back.
# Arguments: the client, the API server, the source tree. Exit 77 (skipped) when either
# program is not built.
set -euo pipefail
client=$1 api=$2 root=$3
[ -x "$client" ] && [ -x "$api" ] || { echo "skipped: $client or $api is not built"; exit 77; }
command -v curl >/dev/null || { echo "skipped: curl is not installed"; exit 77; }
work=$(mktemp -d)
api_pid=""
cleanup() {
  [ -n "$api_pid" ] && kill "$api_pid" 2>/dev/null && wait "$api_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
fail() { echo "FAILED: $*"; exit 1; }

mkdir -p "$work/api" "$work/shots"
source "$(dirname "$0")/start-api.sh"
start_api "$work/api" "$work/api.log"
key=$(sed -n 's/.*"client_key": *"\([^"]*\)".*/\1/p' "$root/config/keys.json")
[ -n "$key" ] || fail "no client key in $root/config/keys.json"

# The status of one API operation sent as another program would: call TAG [name=value...]
call() {
  local args=(--data-urlencode "TAG=$1") field
  shift
  for field in "$@"; do args+=(--data-urlencode "$field"); done
  curl -s "${args[@]}" --data-urlencode "key=$key" --data-urlencode "gameVersion=1.0" \
    --data-urlencode "fcm=" "http://127.0.0.1:$port/app/vp3.4/"
}
status() { call "$@" | sed -n 's/.*"status":"\([A-Z_]*\)".*/\1/p'; }
expect() {  # what STATUS TAG fields...
  local what=$1 want=$2 got
  shift 2
  got=$(status "$@")
  [ "$got" = "$want" ] || fail "$what: $1 answered '$got', expected $want"
}

run() {  # script prefs-file [NAME=value...]
  local script=$1 prefs=$2
  shift 2
  env OUTBOX="$work/api/otp-outbox.jsonl" SHOTS="$work/shots" "$@" \
    "$client" --headless --prefs "$prefs" --set "api_base_url=http://127.0.0.1:$port" \
    --autoplay "$root/scripts/autoplay/$script" >"$work/$script.log" 2>&1 || {
      echo "FAILED: $script"; tail -20 "$work/$script.log"; exit 1; }
}

run signup.txt "$work/phone.json"
mobile=$(sed -n 's/^autoplay: signed up as \([0-9]*\)$/\1/p' "$work/signup.txt.log")
[ -n "$mobile" ] || fail "no mobile number in the sign-up log"
old="pass-$mobile" new="fresh-$mobile"
# A second session of the account, as another device would hold it.
other_token=$(call LOGIN "email=$mobile" "password=$old" "device=tablet" "token=" |
  sed -n 's/.*"token":"\([0-9a-f]*\)".*/\1/p')
[ -n "$other_token" ] || fail "no second session"

# A stranger with the number only: the code goes to the player, the guess is refused, and the
# server refuses a new password without a verified code.
run stranger-reset.txt "$work/stranger.json" MOBILE="$mobile"
expect "stranger" NOT_ALLOWED NEW_PASSWORD "mobile=$mobile" "password=taken-over" \
  "device=stranger" "token="
expect "after the stranger" OK LOGIN "email=$mobile" "password=$old" "device=x" "token="

# The player resets the password on a new phone.
run forgot-password.txt "$work/new-phone.json" MOBILE="$mobile" NEWPASS="$new"
expect "old password" INVALID LOGIN "email=$mobile" "password=$old" "device=x" "token="
expect "old session" NOT_VALID USER_INFO "token=$other_token"
run signed-out.txt "$work/phone.json"
run login.txt "$work/new-phone.json" MOBILE="$mobile" PASSWORD="$new"
grep -q "autoplay: signed in as $mobile" "$work/login.txt.log" || fail "login with the new password"

# The mobile change waits for the code sent to the new number.
newmobile="8$(printf '%09d' $((RANDOM * 32768 + RANDOM)) | cut -c1-9)"
handoff="$work/handoff"
run profile-mobile.txt "$work/new-phone.json" NEWMOBILE="$newmobile" HANDOFF="$handoff" &
profile_pid=$!
for _ in $(seq 1 300); do [ -e "$handoff.asked" ] && break; sleep 0.1; done
[ -e "$handoff.asked" ] || { wait "$profile_pid" || true; fail "the profile never asked for a code"; }
expect "before the code" INVALID LOGIN "email=$newmobile" "password=$new" "device=x" "token="
expect "before the code" OK LOGIN "email=$mobile" "password=$new" "device=x" "token="
touch "$handoff.checked"
wait "$profile_pid" || fail "the mobile change"
expect "after the code" OK LOGIN "email=$newmobile" "password=$new" "device=x" "token="
expect "after the code" INVALID LOGIN "email=$mobile" "password=$new" "device=x" "token="

for shot in 10-recovery 11-new-password 20-profile 21-profile-changed 22-game-profile \
  23-change-password 24-mobile-code; do
  [ -s "$work/shots/$shot.png" ] || fail "no screenshot $shot"
done
[ -n "${KEEP_SHOTS:-}" ] && cp "$work"/shots/*.png "$KEEP_SHOTS"/
echo "passed: $mobile reset its password, a stranger could not, and moved to $newmobile with a code"
