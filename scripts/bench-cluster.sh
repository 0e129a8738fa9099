#!/usr/bin/env bash
# Bounded loopback load runs of several room-server nodes (`--game chat`), each pinned to one
# core, joined to one Redis (started on loopback for each run, on a core of its own), with the
# checking load client (build/kelvora_room_load_check) on cores of their own, which also answers
# the nodes' token checks. Each run prints every node's figures (joins, deliveries, own-echo
# p50/p95/p99/max, server CPU and memory) and a line over all nodes: clients held, deliveries on
# time, the worst node's p99, server CPU per node and Redis CPU.
#
#   scripts/bench-cluster.sh [BUILD_DIR] [WORKLOAD...]
#
# Workloads (default: one three spread userinfo):
#   one       1 node,  CLIENTS_PER_NODE clients (4,500), rooms of 4, 1 chat/s each
#   three     3 nodes, 3 x CLIENTS_PER_NODE clients, the same rooms and rate; every room's
#             players on one node (one load client per node)
#   spread    3 nodes, 3 x CLIENTS_PER_NODE clients, the same rooms and rate; every room's
#             players spread over the nodes (member k of a room on the node k after its home),
#             so half of each room's members are relayed through Redis; one load client on
#             all the client cores, which also reports members on the room's node against
#             members relayed to it
#   userinfo  USER_INFO through wrk on one kelvora-api (SQLite, two cores) without Redis, then
#             with a Redis naming three nodes of each game: handing out nodes costs the
#             session reply nothing measurable
# env: SECONDS_PER_RUN (20), CLIENTS_PER_NODE (4500), CLIENT_THREADS (2 per load client),
#      ON_TIME_MS (1000), PORT (first node's port, 28591; the others follow),
#      API_PORT (first load client's token port, 28580), REDIS_PORT (28579),
#      SERVER_NICE (-10), CLIENT_NICE (-5), SERVER_BIN, CLIENT_BIN,
#      PERF=1 (perf record -g of every node over 10 s of the window, reports in /tmp); for userinfo:
#      API_BIN (BUILD_DIR/kelvora-api), DURATION (10s), CONNECTIONS (64).
set -euo pipefail
BUILD=${1:-build}
shift || true
WORKLOADS=${*:-one three spread userinfo}
root=$(cd "$(dirname "$0")/.." && pwd)
API_BIN=${API_BIN:-$BUILD/kelvora-api}
WINDOW=${SECONDS_PER_RUN:-20}
PER_NODE=${CLIENTS_PER_NODE:-4500}
CLIENT_THREADS=${CLIENT_THREADS:-2}
SERVER_BIN=${SERVER_BIN:-$BUILD/kelvora-room}
CLIENT_BIN=${CLIENT_BIN:-$BUILD/kelvora_room_load_check}
PORT=${PORT:-28591}
API_PORT=${API_PORT:-28580}
REDIS_PORT=${REDIS_PORT:-28579}
ON_TIME_MS=${ON_TIME_MS:-1000}

SERVER_NICE=${SERVER_NICE:--10}
CLIENT_NICE=${CLIENT_NICE:--5}
nice -n "$SERVER_NICE" true 2>/dev/null || SERVER_NICE=0
nice -n "$CLIENT_NICE" true 2>/dev/null || CLIENT_NICE=0

for exe in "$SERVER_BIN" "$CLIENT_BIN"; do
  [[ -x "$exe" ]] || { echo "missing $exe (cmake --build $BUILD --target kelvora-room kelvora_room_load_check)"; exit 1; }
done

hard=$(ulimit -Hn)
[[ "$hard" == unlimited ]] && hard=1048576
ulimit -n "$hard"

# Whether this room server joins a cluster; until it does, the nodes run side by side.
clustered=0
"$SERVER_BIN" --help 2>&1 | grep -q -- '--redis' && clustered=1

work=$(mktemp -d)
pids=()
redis_pid=""
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  stop_redis
  rm -rf "$work"
}
trap cleanup EXIT

if (( clustered )) || [[ " $WORKLOADS " == *" userinfo "* ]]; then
  command -v redis-server > /dev/null || { echo "redis-server is not installed (scripts/packages.txt)"; exit 1; }
fi
[[ " $WORKLOADS " == *" spread "* ]] && ! (( clustered )) && { echo "spread needs a room server that takes --redis"; exit 1; }

# start_redis [CORE]: a fresh loopback Redis for one run (pinned when a core is given).
start_redis() {
  local pin=()
  [[ -n "${1:-}" ]] && pin=(taskset -c "$1")
  nice -n "$SERVER_NICE" "${pin[@]}" redis-server --bind 127.0.0.1 --port "$REDIS_PORT" --save '' \
    --appendonly no --dir "$work" > "$work/redis.log" 2>&1 &
  redis_pid=$!
  local i
  for (( i = 0; i < 50; i++ )); do
    redis-cli -p "$REDIS_PORT" ping > /dev/null 2>&1 && return
    sleep 0.1
  done
  echo "redis-server did not start: $(tail -2 "$work/redis.log")"
  exit 1
}
stop_redis() {
  [[ -n "$redis_pid" ]] || return 0
  kill "$redis_pid" 2>/dev/null || true
  wait "$redis_pid" 2>/dev/null || true
  redis_pid=""
}

key="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '{"server_key":"%s"}\n' "$key" > "$work/keys.json"
printf '{"connect_deadline_seconds":120,"idle_timeout_seconds":120,"frames_per_second":1000,"frame_burst":2000,"stats_log_seconds":5}\n' \
  > "$work/room.json"

# The idlest cores over the last second, most idle first.
idle() { awk '/^cpu[0-9]/ {print substr($1, 4), $5}' /proc/stat; }
idlest() {
  local a b
  a=$(idle); sleep 1; b=$(idle)
  join <(echo "$a") <(echo "$b") | awk '{print $3 - $2, $1}' | sort -rn | awk '{print $2}'
}

# run NAME NODES [spread]
run() {
  local name=$1 nodes=$2 spread=${3:-}
  local order
  order=$(idlest)
  local redis_cores=$(( clustered ? 1 : 0 ))
  local need=$(( nodes * (1 + CLIENT_THREADS) + redis_cores ))
  (( need <= $(echo "$order" | wc -l) )) || { echo "== $name: needs $need cores"; return; }
  local how="rooms local to a node"
  [[ -n $spread ]] && how="every room's players spread over the nodes"
  echo "== $name: $nodes node(s) of one core, $(( nodes * PER_NODE )) clients in rooms of 4, 1 chat/s each," \
       "$how; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  local redis_core="" redis_args=()
  if (( clustered )); then
    redis_core=$(echo "$order" | sed -n "$(( nodes + 1 ))p")
    start_redis "$redis_core"
    redis_args=(--redis-pid "$redis_pid")
    echo "   redis on core $redis_core, port $REDIS_PORT"
  fi
  local servers=() clients=() endpoints=() i
  local first_client=$(( nodes + redis_cores + 1 ))
  for (( i = 0; i < nodes; i++ )); do
    local core client_cores cluster_args=() api=$(( API_PORT + i ))
    [[ -n $spread ]] && api=$API_PORT  # one load client answers every node's token checks
    core=$(echo "$order" | sed -n "$(( i + 1 ))p")
    client_cores=$(echo "$order" | sed -n "$(( first_client + i * CLIENT_THREADS )),$(( first_client + (i + 1) * CLIENT_THREADS - 1 ))p" | paste -sd,)
    (( clustered )) && cluster_args=(--redis "redis://127.0.0.1:$REDIS_PORT/0" --node "node$i")
    nice -n "$SERVER_NICE" taskset -c "$core" "$SERVER_BIN" --game chat --port $(( PORT + i )) \
      --api "http://127.0.0.1:$api/app/v2.7/" --keys "$work/keys.json" \
      --config "$work/room.json" --recovery-seconds 120 --threads 1 "${cluster_args[@]}" \
      2> "$work/server$i.log" &
    servers+=($!)
    pids+=($!)
    endpoints+=("127.0.0.1:$(( PORT + i ))")
    if [[ -n $spread ]]; then
      echo "   node$i on core $core, port $(( PORT + i ))"
    else
      echo "   node$i on core $core, port $(( PORT + i )); its load client on cores $client_cores"
    fi
    echo "$client_cores" > "$work/client-cores$i"
  done
  sleep 0.5
  local common=(--server-key "$key" --room-size 4 --rate 1 --seconds "$WINDOW" --on-time-ms "$ON_TIME_MS")
  if [[ -n $spread ]]; then
    local all_cores
    all_cores=$(cat "$work"/client-cores* | paste -sd,)
    echo "   the load client on cores $all_cores"
    timeout $(( WINDOW + 200 )) nice -n "$CLIENT_NICE" taskset -c "$all_cores" "$CLIENT_BIN" \
      --servers "$(IFS=,; echo "${endpoints[*]}")" --spread --api-port "$API_PORT" "${common[@]}" \
      --clients $(( nodes * PER_NODE )) --threads $(( nodes * CLIENT_THREADS )) \
      --server-pids "$(IFS=,; echo "${servers[*]}")" "${redis_args[@]}" --first-user 100000 \
      > "$work/out0.log" 2>&1 &
    clients+=($!)
  else
    for (( i = 0; i < nodes; i++ )); do
      local extra=()
      (( i == 0 )) && extra=("${redis_args[@]}")
      timeout $(( WINDOW + 200 )) nice -n "$CLIENT_NICE" taskset -c "$(cat "$work/client-cores$i")" "$CLIENT_BIN" \
        --port $(( PORT + i )) --api-port $(( API_PORT + i )) "${common[@]}" \
        --clients "$PER_NODE" --threads "$CLIENT_THREADS" --server-pid "${servers[$i]}" "${extra[@]}" \
        --first-user $(( 100000 + i * 1000000 )) > "$work/out$i.log" 2>&1 &
      clients+=($!)
    done
  fi
  local perf_pid=""
  if [[ ${PERF:-0} == 1 ]] && command -v perf > /dev/null; then
    # 10 s of every node from the middle of the chatting window (sign-ins take a few seconds).
    ( sleep $(( 8 + WINDOW / 4 )); for (( i = 0; i < nodes; i++ )); do
        perf record -g -o "/tmp/bench-cluster-$name-node$i.perf" -p "${servers[$i]}" -- sleep 10 \
          > /dev/null 2>&1 &
      done; wait ) &
    perf_pid=$!
  fi
  local failed=0 c
  for c in "${clients[@]}"; do
    wait "$c" || { echo "   a load client failed"; failed=1; }
  done
  if [[ -n $perf_pid ]]; then wait "$perf_pid" || true; fi
  for (( i = 0; i < ${#clients[@]}; i++ )); do
    [[ -n $spread ]] && echo "-- the load client over all nodes" || echo "-- node$i"
    sed 's/^/   /' "$work/out$i.log"
  done
  for p in "${servers[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  pids=()
  if [[ -n "$redis_pid" ]]; then
    # How many PUBLISH commands carried the relayed frames (one per frame, to the node it is for).
    local publishes
    publishes=$(redis-cli -p "$REDIS_PORT" info commandstats | tr -d '\r' | sed -n 's/^cmdstat_publish:calls=\([0-9]*\).*/\1/p')
    echo "   redis: ${publishes:-0} PUBLISH commands over the run"
  fi
  stop_redis
  # Over all nodes: the clients that joined, the deliveries on time, the worst node's p99, the
  # CPU of each node and of Redis.
  cat "$work"/out*.log | awk -v name="$name" -v nodes="$nodes" '
    /^setup:/ { joined += $2 }
    /^deliveries:/ { expected += $3; for (i = 1; i <= NF; i++) if ($i == "ms)") ontime += $(i + 1) }
    /^checks:/ { gsub(/,/, ""); bad += $4 + $7 + $11 + $13 + $18 + $20 }
    /echo latency:/ { for (i = 1; i < NF; i++) if ($i == "p99") { v = $(i + 1) + 0; if (v > worst) worst = v } }
    /^server: CPU/ { cpu[++n] = $3 }
    /^node [0-9]+ .*server CPU/ { for (i = 1; i < NF; i++) if ($i == "CPU") cpu[++n] = $(i + 1) }
    /^redis: CPU/ { redis = $3 }
    /^echo on the room/ { home = $0; sub(/.*node: /, "", home) }
    /^echo relayed/ { edge = $0; sub(/.*node: /, "", edge) }
    END {
      lo = hi = cpu[1]
      for (i = 2; i <= n; i++) { if (cpu[i] < lo) lo = cpu[i]; if (cpu[i] > hi) hi = cpu[i] }
      printf "== %s over %d node(s): %d clients joined, deliveries on time %.2f%% of %d, %d failed checks, worst node echo p99 %.2f ms, server CPU %s core(s) per node, redis CPU %s core\n",
             name, nodes, joined, expected ? 100 * ontime / expected : 0, expected, bad, worst,
             lo == hi ? lo : lo "-" hi, redis == "" ? "-" : redis
      if (home != "") printf "== %s echo, members on the room node: %s; members on another node: %s\n", name, home, edge
    }'
  rm -f "$work"/out*.log
  (( failed == 0 )) || echo "   (a load client failed: see above)"
  sleep 1
}

# USER_INFO on one API server without, then with Redis; both on the same two idlest cores.
userinfo() {
  local tool
  for tool in wrk curl python3 redis-cli; do
    command -v "$tool" > /dev/null || { echo "== userinfo: $tool is needed"; return; }
  done
  [[ -x "$API_BIN" ]] || { echo "== userinfo: missing $API_BIN"; return; }
  local order server_cores load_cores client_key
  order=$(idlest)
  server_cores=$(echo "$order" | sed -n 1,2p | paste -sd,)
  load_cores=$(echo "$order" | sed -n 3,4p | paste -sd,)
  client_key=$(python3 -c "import json;print(json.load(open('$root/config/keys.json'))['client_key'])")
  start_redis ""
  local game i
  for game in ludo snakes; do
    for i in 0 1 2; do
      redis-cli -p "$REDIS_PORT" HSET "kelvora:$game:node:n$i" host 127.0.0.1 port $(( PORT + i )) \
        tls 0 sessions $(( i * 10 )) > /dev/null
      redis-cli -p "$REDIS_PORT" PEXPIRE "kelvora:$game:node:n$i" 600000 > /dev/null
      redis-cli -p "$REDIS_PORT" SADD "kelvora:$game:nodes" "n$i" > /dev/null
    done
  done
  echo "== userinfo: kelvora-api on cores $server_cores, wrk on $load_cores, ${DURATION:-10s}, ${CONNECTIONS:-64} connections"
  local mode
  for mode in plain redis; do
    local data="$work/api-$mode" port=$(( API_PORT + 10 )) redis_args=()
    [[ $mode == redis ]] && redis_args=(--redis "redis://127.0.0.1:$REDIS_PORT/0")
    taskset -c "$server_cores" "$API_BIN" --config "$root/config/api-server.json" --port "$port" \
      --data "$data" "${redis_args[@]}" > "$work/api-$mode.log" 2>&1 &
    local api_pid=$!
    pids+=("$api_pid")
    local base="http://127.0.0.1:$port/app/vp3.4/" up=0
    for (( i = 0; i < 100; i++ )); do curl -sf "http://127.0.0.1:$port/health" > /dev/null && { up=1; break; }; sleep 0.1; done
    (( up )) || { echo "   kelvora-api did not start: $(tail -2 "$work/api-$mode.log")"; return; }
    # A user through the real sign-up: OTP, the code from the outbox, VERIFY_OTP, LOGIN.
    local mobile=9811000001 record rec otp token
    record="{\"name\":\"Bench\",\"email\":\"b@example.in\",\"mobile\":\"$mobile\",\"password\":\"bench-pass\",\"parent_r_code\":\"\",\"image\":\"AVTAR-1\"}"
    rec=$(curl -s "$base" --data-urlencode TAG=OTP --data-urlencode "mobile=$mobile" --data-urlencode type=SIGN_UP \
      --data-urlencode "data=$record" --data-urlencode "key=$client_key" | python3 -c 'import json,sys;print(json.load(sys.stdin)["data"][0])')
    otp=$(python3 -c "import json
for l in open('$data/otp-outbox.jsonl'): d = json.loads(l)
print(d['otp'])")
    curl -s "$base" -d "TAG=VERIFY_OTP&record=$rec&otp=$otp&key=$client_key" > /dev/null
    token=$(curl -s "$base" -d "TAG=LOGIN&email=$mobile&password=bench-pass&key=$client_key" |
      python3 -c 'import json,sys;print(json.load(sys.stdin)["data"][0]["token"])')
    local handed
    handed=$(curl -s "$base" -d "TAG=USER_INFO&token=$token&key=$client_key" |
      python3 -c 'import json,sys;g=json.load(sys.stdin)["data"]["game_info"];print(g["ludo_server"]["port"], g["snake_server"]["port"])')
    printf 'wrk.method = "POST"\nwrk.headers["Content-Type"] = "application/x-www-form-urlencoded"\nwrk.body = "TAG=USER_INFO&token=%s&key=%s&gameVersion=1.0&fcm=&device=bench"\n' \
      "$token" "$client_key" > "$work/user-info.lua"
    local out
    out=$(taskset -c "$load_cores" wrk -t2 -c"${CONNECTIONS:-64}" -d"${DURATION:-10s}" --latency -s "$work/user-info.lua" "$base")
    printf '   %-6s USER_INFO %10s req/s, p99 %-8s (ludo and snakes ports handed out first: %s) %s\n' "$mode" \
      "$(echo "$out" | awk '/Requests\/sec/ {print $2}')" "$(echo "$out" | awk '$1 == "99%" {print $2}')" \
      "$handed" "$(echo "$out" | awk '/Non-2xx|Socket errors/' | tr '\n' ' ')"
    kill "$api_pid"; wait "$api_pid" 2> /dev/null || true
  done
  stop_redis
}

for w in $WORKLOADS; do
  case "$w" in
    one) run one 1 ;;
    three) run three 3 ;;
    spread) run spread 3 spread ;;
    userinfo) userinfo ;;
    *) echo "unknown workload $w"; exit 2 ;;
  esac
done
