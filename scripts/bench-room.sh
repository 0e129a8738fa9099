#!/usr/bin/env bash
# Bounded load run of the room server on loopback: the server pinned to one core, N clients
# in rooms of 4 and then of 2, each client chatting at RATE messages per second.
# Prints connected clients, messages per second, own-echo latency p50/p99 and server CPU/RSS.
#   scripts/bench-room.sh [BUILD_DIR]
# env: CLIENTS, RATE, DURATION, SIZES, SERVER_CORE, CLIENT_CORES, CLIENT_THREADS,
#      BUSY_POLL=1 (client threads spin, so the server core is not charged for waking them)
set -euo pipefail
BUILD=${1:-build}
RATE=${RATE:-1}
DURATION=${DURATION:-20}
SIZES=${SIZES:-"4 2"}
SERVER_CORE=${SERVER_CORE:-auto}
CLIENT_CORES=${CLIENT_CORES:-auto}
# On a shared machine other work lands on the pinned cores too; a higher priority stands in
# for a dedicated core (ignored where not permitted).
SERVER_NICE=${SERVER_NICE:--10}
CLIENT_NICE=${CLIENT_NICE:--5}
nice -n "$SERVER_NICE" true 2>/dev/null || SERVER_NICE=0
nice -n "$CLIENT_NICE" true 2>/dev/null || CLIENT_NICE=0
# SERVER_RT=1: run the server under SCHED_FIFO instead (opt-in: it takes its core outright).
server_sched=(nice -n "$SERVER_NICE")
if [[ "${SERVER_RT:-0}" == 1 ]] && chrt -f 10 true 2>/dev/null; then server_sched=(chrt -f 10); fi
PORT=${PORT:-28491}
API_PORT=${API_PORT:-28480}

for exe in kelvora-room kelvora_room_load_bench; do
  [[ -x "$BUILD/$exe" ]] || { echo "missing $BUILD/$exe (cmake --build $BUILD --target $exe)"; exit 1; }
done

# Every client is one socket in each process: raise the descriptor limit as far as allowed.
hard=$(ulimit -Hn)
[[ "$hard" == unlimited ]] && hard=1048576
ulimit -n "$hard"
max_clients=$(( hard - 200 ))
CLIENTS=${CLIENTS:-20000}
if (( CLIENTS > max_clients )); then
  echo "note: descriptor limit $hard allows $max_clients clients per process, not $CLIENTS"
  CLIENTS=$max_clients
fi

# On a shared machine, pin to the cores that were idlest over the last second.
if [[ "$SERVER_CORE" == auto || "$CLIENT_CORES" == auto ]]; then
  idle() { awk '/^cpu[0-9]/ {print substr($1, 4), $5}' /proc/stat; }
  a=$(idle); sleep 1; b=$(idle)
  order=$(join <(echo "$a") <(echo "$b") | awk '{print $3 - $2, $1}' | sort -rn | awk '{print $2}')
  [[ "$SERVER_CORE" == auto ]] && SERVER_CORE=$(echo "$order" | head -1)
  [[ "$CLIENT_CORES" == auto ]] && CLIENT_CORES=$(echo "$order" | grep -vx "$SERVER_CORE" | head -6 | paste -sd,)
fi

work=$(mktemp -d)
server_pid=""
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

key="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '{"server_key":"%s"}\n' "$key" > "$work/keys.json"
printf '{"connect_deadline_seconds":120,"idle_timeout_seconds":120}\n' > "$work/room.json"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

for size in $SIZES; do
  n=$(( CLIENTS / size * size ))
  "${server_sched[@]}" taskset -c "$SERVER_CORE" "$BUILD/kelvora-room" --game chat --port "$PORT" \
    --api "http://127.0.0.1:$API_PORT/app/v2.7/" --keys "$work/keys.json" --config "$work/room.json" \
    2> "$work/server.log" &
  server_pid=$!
  sleep 0.5
  echo "== $n clients in rooms of $size, $RATE msg/s each, server on core $SERVER_CORE (${server_sched[*]}), clients on $CLIENT_CORES"
  timeout 280 nice -n "$CLIENT_NICE" taskset -c "$CLIENT_CORES" "$BUILD/kelvora_room_load_bench" --port "$PORT" --api-port "$API_PORT" \
    --server-key "$key" --clients "$n" --room-size "$size" --rate "$RATE" --seconds "$DURATION" \
    --threads "${CLIENT_THREADS:-6}" --busy-poll "${BUSY_POLL:-0}" > "$work/bench.log" 2>&1 &
  bench_pid=$!
  until grep -q '^setup:' "$work/bench.log" 2>/dev/null || ! kill -0 "$bench_pid" 2>/dev/null; do sleep 0.2; done
  t0=$(date +%s.%N); c0=$(cpu_ticks "$server_pid")
  until grep -q '^echo latency' "$work/bench.log" 2>/dev/null || ! kill -0 "$bench_pid" 2>/dev/null; do sleep 0.2; done
  t1=$(date +%s.%N); c1=$(cpu_ticks "$server_pid")
  wait "$bench_pid" || true
  cat "$work/bench.log"
  rss=$(awk '/VmRSS/{print $2 / 1024 " MiB"}' "/proc/$server_pid/status")
  awk -v c0="$c0" -v c1="$c1" -v t0="$t0" -v t1="$t1" -v hz="$(getconf CLK_TCK)" -v rss="$rss" \
    'BEGIN { printf "server: %.0f%% of one core while chatting, RSS %s\n", 100 * (c1 - c0) / hz / (t1 - t0), rss }'
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  sleep 1
done
