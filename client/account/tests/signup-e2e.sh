#!/usr/bin/env bash
# End to end against the real API server: the autoplay player signs up a new account with
# the code from the server's outbox and quits; the next launch lands in the lobby signed in
# with the stored token; the preference file then shows no key name or value in the clear;
# a fresh install signs the same player in with the password.
# Arguments: the client, the API server, the source tree. Exit 77 (skipped) when either
# program is not built.
set -euo pipefail
client=$1 api=$2 root=$3
[ -x "$client" ] && [ -x "$api" ] || { echo "skipped: $client or $api is not built"; exit 77; }
work=$(mktemp -d)
api_pid=""
cleanup() {
  [ -n "$api_pid" ] && kill "$api_pid" 2>/dev/null && wait "$api_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy

mkdir -p "$work/api" "$work/shots"
source "$(dirname "$0")/start-api.sh"
start_api "$work/api" "$work/api.log"

run() {  # script [prefs file]
  local prefs=${2:-$work/prefs.json}
  OUTBOX="$work/api/otp-outbox.jsonl" SHOTS="$work/shots" \
    "$client" --headless --prefs "$prefs" --set "api_base_url=http://127.0.0.1:$port" \
    --autoplay "$root/scripts/autoplay/$1" >"$work/$1.log" 2>&1 || {
      echo "FAILED: $1"; tail -20 "$work/$1.log"; exit 1; }
}
run signup.txt
grep -q "autoplay: the app quit" "$work/signup.txt.log" || { echo "FAILED: sign-up did not quit"; exit 1; }
mobile=$(sed -n 's/^autoplay: signed up as \([0-9]*\)$/\1/p' "$work/signup.txt.log")
[ -n "$mobile" ] || { echo "FAILED: no mobile number in the log"; exit 1; }

run relaunch.txt
grep -q "Update Loading A" "$work/relaunch.txt.log" || { echo "FAILED: no automatic sign-in"; exit 1; }
grep -q "autoplay: all .* steps passed" "$work/relaunch.txt.log" || { echo "FAILED: relaunch"; exit 1; }

# The session is in the file, enciphered: no key name and no value readable.
prefs="$work/prefs.json"
[ -s "$prefs" ] || { echo "FAILED: no preference file"; exit 1; }
for clear in TOKEN PLAYER_ID PLAYER_NAME PLAYER_MOBILE PLAYER_EMAIL "$mobile" Autoplayer "auto$mobile"; do
  if grep -q -- "$clear" "$prefs"; then echo "FAILED: \"$clear\" readable in $prefs"; exit 1; fi
done
# On another device (no stored session) the same player signs in with the password.
MOBILE=$mobile PASSWORD="pass-$mobile" run login.txt "$work/other-device.json"
grep -q "autoplay: signed in as $mobile" "$work/login.txt.log" || { echo "FAILED: login"; exit 1; }

for shot in 01-start 02-sign-up 03-otp 04-lobby 05-lobby-again 06-login; do
  [ -s "$work/shots/$shot.png" ] || { echo "FAILED: no screenshot $shot"; exit 1; }
done
echo "passed: signed up $mobile, signed in again with the stored token, then with the password"
