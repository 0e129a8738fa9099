#!/usr/bin/env bash
# Starts the local stack (API server on SQLite, both room servers), then the client.
# With a display the client opens its window; without one a computer-driven player signs
# up and plays practice matches of both games, then a paid Ludo one-on-one against a second
# headless client, printing what happens and saving screenshots under var/play/.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
var="$root/var"
mkdir -p "$var/api" "$var/room" "$var/play"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT INT TERM

wait_port() {  # port, name
  for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$1") 2>/dev/null; then return 0; fi
    sleep 0.1
  done
  echo "play: $2 did not start on port $1 (see $var/*.log)" >&2
  return 1
}

start() {  # name, port, command...
  local name=$1 port=$2
  shift 2
  if [ ! -x "$1" ]; then
    echo "play: $name is not built yet ($1); skipping it"
    return 0
  fi
  echo "play: starting $name on 127.0.0.1:$port"
  "$@" >"$var/$name.log" 2>&1 &
  pids+=($!)
  wait_port "$port" "$name"
}

start api 8480 "$build/kelvora-api" --port 8480 --data "$var/api"
start room-ludo 8491 "$build/kelvora-room" --game ludo --port 8491 --api http://127.0.0.1:8480/app/v2.7/
start room-snakes 8492 "$build/kelvora-room" --game snakes --port 8492 --api http://127.0.0.1:8480/app/v2.7/

client=(--prefs "$var/play/prefs.json")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "play: opening the client window"
  "$build/kelvora" "${client[@]}"
  exit 0
fi

# Without a display two clients play headless: the autoplay player signs up, plays practice
# matches and then a paid one-on-one against a second player, with coins the operator credits.
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
play="$var/play"
second="$play/second"
fee=100 coins=1000
mkdir -p "$second"
rm -f "$play/prefs.json" "$second"/prefs*.json "$play/autoplayer.mobile" "$play/credited"
echo "play: no display; the autoplay player takes the client (screenshots in var/play/)"
echo "play: step output of the clients is in var/play/*.log; the match moves are summed up here"

# The clients' output, readable: only the autoplay driver's lines and the dice check (the app's log stays in
# the log file), the match moves counted instead of printed, and of the second player only
# what it logs, its pictures, its result and its failures.
show() {  # prefix, quiet (1: hide the numbered steps)
  awk -v p="$1" -v quiet="$2" '
    /^autoplay: (ludo|snakes): WinnerName / {
      print p "autoplay: " $2 " the match took " moves " taps"; moves = 0
    }
    /^(Dice verified|Warning: the dice)/ { print p "autoplay: " $0; fflush(); next }
    !/^autoplay: / { next }
    quiet != 1 && /^autoplay: wrote / { next }
    /^autoplay: (ludo|snakes): (roll the dice|move |pick )/ {
      if (++moves % 50 == 0) { print p "autoplay: " $2 " " moves " taps so far"; fflush() }
      next
    }
    quiet == 1 && /^autoplay: \[[0-9]+\/[0-9]+\]/ { next }
    { print p $0; fflush() }'
}
outbox="$var/api/otp-outbox.jsonl"
shown=()
start_client() {  # log file, prefix, quiet, prefs, script file, then VAR=VALUE...; sets $started
  local log=$1 prefix=$2 quiet=$3 prefs=$4 script=$5
  shift 5
  : >"$log"
  env "$@" "$build/kelvora" --prefs "$prefs" --headless --autoplay "$script" >"$log" 2>&1 &
  started=$!
  pids+=("$started")
  tail -n +1 -f --pid="$started" "$log" | show "$prefix" "$quiet" &
  shown+=($!)
}

# The second player signs up on its own client while the first one plays its practice match,
# under its own name and avatar, so the result panel tells the two apart.
sed -e 's/^type player_name .*/type player_name Meera/' -e 's/^tap 5$/tap 2/' \
  "$root/scripts/autoplay/signup.txt" >"$second/signup.txt"
start_client "$play/second-signup.log" "second player: " 1 "$second/prefs-signup.json" \
  "$second/signup.txt" SHOTS="$second" OUTBOX="$outbox"
second_signup=$started
start_client "$play/autoplayer.log" "" 0 "$play/prefs.json" "$root/scripts/autoplay/play.txt" \
  KELVORA_PLAY_DIR="$play" KELVORA_OTP_OUTBOX="$outbox" KELVORA_PLAY_FEE="$fee"
first=$started

if ! wait "$second_signup"; then
  echo "play: the second player could not sign up (see var/play/second-signup.log)" >&2
  exit 1
fi
second_mobile=$(sed -n 's/^autoplay: signed up as \([0-9]*\)$/\1/p' "$play/second-signup.log")
while [ ! -s "$play/autoplayer.mobile" ]; do
  if ! kill -0 "$first" 2>/dev/null; then
    wait "$first" || true
    echo "play: the autoplay player stopped before its paid match (see var/play/autoplayer.log)" >&2
    exit 1
  fi
  sleep 0.5
done
first_mobile=$(head -n 1 "$play/autoplayer.mobile")

admin() { "$build/kelvora-api" --data "$var/api" admin "$@"; }
coins_of() { admin balance "$1" | sed -n '1s/.*: \(-\?[0-9]*\) coins$/\1/p'; }
for m in "$first_mobile" "$second_mobile"; do
  echo "play: the operator credits $coins coins to $m"
  admin adjust "$m" "$coins" "make play: coins for a paid table" >/dev/null
done
before_first=$(coins_of "$first_mobile")
before_second=$(coins_of "$second_mobile")
echo "$before_first" > "$play/credited.part" && mv "$play/credited.part" "$play/credited"

# The second player signs in on a fresh client and chooses the same stake on the panel.
start_client "$play/second-match.log" "second player: " 1 "$second/prefs-match.json" \
  "$root/scripts/autoplay/ludo-stake.txt" SHOTS="$second" MOBILE="$second_mobile" \
  PASSWORD="pass-$second_mobile" CARD=OneOnOne FEE="$fee"
second_match=$started
status=0
wait "$first" || status=1
wait "$second_match" || status=1
for p in "${shown[@]}"; do wait "$p" 2>/dev/null || true; done

echo "play: balances around the paid one-on-one at $fee coins:"
for who in "autoplay player:$first_mobile:$before_first" "second player:$second_mobile:$before_second"; do
  IFS=: read -r name mobile before <<<"$who"
  echo "play:   $name $mobile: $before before, $(coins_of "$mobile") after"
done
echo "play: done in $SECONDS s"
if [ "$status" -ne 0 ]; then
  echo "play: a client failed (see var/play/autoplayer.log and var/play/second-*.log)" >&2
fi
exit "$status"
