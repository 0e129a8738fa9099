#!/usr/bin/env bash
# Starts the local stack (API server on SQLite, both room servers), then the client.
# With a display the client opens its window; without one a computer-driven player signs
# up, logs in and plays, printing what happens and saving screenshots under var/play/.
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
else
  export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
  echo "play: no display; the autoplay player takes the client (screenshots in var/play/)"
  rm -f "$var/play/prefs.json"
  KELVORA_PLAY_DIR="$var/play" KELVORA_OTP_OUTBOX="$var/api/otp-outbox.jsonl" \
    "$build/kelvora" "${client[@]}" --headless --autoplay "$root/scripts/autoplay/play.txt"
fi
