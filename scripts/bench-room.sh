#!/usr/bin/env bash
# Bounded load runs of the room server (`--game chat`) on loopback, or across a veth link
# between two network namespaces (NETNS=1), with our checking load client
# (build/kelvora_room_load_check), which also serves the token checks. Every delivered
# chat is checked for room, sender and order; each run prints joins/s, deliveries expected,
# received and on time, own-echo latency p50/p95/p99/max, server CPU and memory.
#
#   scripts/bench-room.sh [BUILD_DIR] [WORKLOAD...]
#
# Workloads (default: w1k w5k w10k w19k):
#   w1k    1,000 clients, rooms of 4, 1 chat/s each          (4k deliveries/s)
#   w5k    5,000 clients, rooms of 4, 1 chat/s               (20k/s)
#   w10k   10,000 clients, rooms of 2, 1 chat per 5 s        (4k/s)
#   w19k   19,000 clients, rooms of 4, 1 chat/s              (76k/s)
#   peak   1,000 clients, rooms of 4, at 10, 15, 20 and 25 chat/s (40k to 100k/s)
#   scale  4,500 clients per server thread (THREADS), rooms of 4, SCALE_RATE chat/s each
#          (default 1: 18k deliveries/s per thread; 3: 54k/s, near what one core holds):
#          run with THREADS=1, 2 and 4 to see whether N cores hold N times the clients
#   joins  18,000 clients signing in and joining, a short chat
#   waves  5 waves of 5,000 clients, every socket dropped without a goodbye after each; the
#          server's memory after each wave (recovery allowance 5 s)
# env: SECONDS_PER_RUN (30), THREADS (server --threads, default 1), SERVER_CORES (the idlest
#      THREADS cores; the server is pinned to them), CLIENT_CORES (the next idlest 6), CLIENT_THREADS (6), ON_TIME_MS (1000),
#      PERF=1 (perf record -g of the server over 15 s of each window, report in /tmp),
#      SERVER_NICE (-10), CLIENT_NICE (-5), BUSY_POLL=1 (the client threads spin instead of
#      sleeping: on loopback the server's writes otherwise pay for waking them, which clients
#      on other machines would not cost it),
#      SERVER_BIN (default BUILD_DIR/kelvora-room), CLIENT_BIN, PORT, API_PORT,
#      NETNS=1 (root only; needs ethtool): the server in one network namespace, the load
#      client in another, joined by a veth pair. On loopback the writer's core also runs the
#      reader's TCP receive work, so the server's core pays for its 19,000 clients' receiving
#      too, which on separate machines their own cores do. Here the clients' side of the link
#      has one receive queue per client core, each polled by a kernel thread pinned to that
#      core that polls every NETNS_POLL_US (100) us for up to CLIENT_DEFER (1000) empty
#      rounds before it waits to be woken (a network card's interrupt coalescing): the
#      server's send hands the packet over and goes on. (Every 20 us the 6 threads' 300,000
#      wake-ups a second crowd the load client off its cores: w19k's p99 is 235-258 ms then,
#      against 4 ms at 100 us.) NETNS_STEER=rps instead steers each packet to a client core
#      (RPS): every hand-over then costs the server an inter-processor interrupt, which in
#      this VM is a trap to the hypervisor. What the clients send is received as on loopback,
#      by the sending client's core; SERVER_RX=napi has a thread on the server's core receive
#      it (woken as it arrives, SERVER_DEFER 0). Both namespaces go when the script ends.
#      NETNS_NET (10.78.0: the server .1, the clients .2 to .9).
set -euo pipefail
BUILD=${1:-build}
shift || true
WORKLOADS=${*:-w1k w5k w10k w19k}
WINDOW=${SECONDS_PER_RUN:-30}
THREADS=${THREADS:-1}
SERVER_BIN=${SERVER_BIN:-$BUILD/kelvora-room}
CLIENT_BIN=${CLIENT_BIN:-$BUILD/kelvora_room_load_check}
PORT=${PORT:-28491}
API_PORT=${API_PORT:-28480}
ON_TIME_MS=${ON_TIME_MS:-1000}

# On a shared machine other work lands on the pinned cores too; a higher priority stands in
# for a dedicated core (ignored where not permitted).
SERVER_NICE=${SERVER_NICE:--10}
CLIENT_NICE=${CLIENT_NICE:--5}
nice -n "$SERVER_NICE" true 2>/dev/null || SERVER_NICE=0
nice -n "$CLIENT_NICE" true 2>/dev/null || CLIENT_NICE=0

for exe in "$SERVER_BIN" "$CLIENT_BIN"; do
  [[ -x "$exe" ]] || { echo "missing $exe (cmake --build $BUILD --target kelvora-room kelvora_room_load_check)"; exit 1; }
done

# Every client is one socket in each process.
hard=$(ulimit -Hn)
[[ "$hard" == unlimited ]] && hard=1048576
ulimit -n "$hard"
(( hard >= 19500 )) || echo "note: descriptor limit $hard is below what w19k and joins need"

# On a shared machine, pin to the cores that were idlest over the last second.
idle() { awk '/^cpu[0-9]/ {print substr($1, 4), $5}' /proc/stat; }
a=$(idle); sleep 1; b=$(idle)
order=$(join <(echo "$a") <(echo "$b") | awk '{print $3 - $2, $1}' | sort -rn | awk '{print $2}')
SERVER_CORES=${SERVER_CORES:-$(echo "$order" | head -"$THREADS" | paste -sd,)}
CLIENT_CORES=${CLIENT_CORES:-$(echo "$order" | grep -vxF -f <(echo "$SERVER_CORES" | tr , '\n') | head -6 | paste -sd,)}

work=$(mktemp -d)
server_pid=""
NETNS=${NETNS:-0}
ns_tag="kbr$$"
cleanup() {
  if [[ -n "$server_pid" ]]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null; fi
  if [[ "$NETNS" == 1 ]]; then
    for ns in "$ns_tag-srv" "$ns_tag-cli"; do
      [[ -e /run/netns/$ns ]] || continue
      for p in $(ip netns pids "$ns" 2>/dev/null); do kill -9 "$p" 2>/dev/null; done
      ip netns del "$ns" 2>/dev/null
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# A hexadecimal CPU mask (as /sys/class/net/*/queues/*/rps_cpus takes it) of a core list "a,b,c".
cpu_mask() {
  python3 -c 'import sys; m = sum(1 << int(c) for c in sys.argv[1].split(",")); print(format(m, "x"))' "$1"
}

server_addr=127.0.0.1 api_addr=127.0.0.1 client_source=127.0.0.2
in_server=() in_client=()
if [[ "$NETNS" == 1 ]]; then
  [[ $(id -u) -eq 0 ]] || { echo "NETNS=1 needs root (network namespaces)"; exit 1; }
  command -v ethtool > /dev/null || { echo "NETNS=1 needs ethtool (scripts/packages.txt)"; exit 1; }
  net=${NETNS_NET:-10.78.0}
  steering=${NETNS_STEER:-napi}
  srv="$ns_tag-srv" cli="$ns_tag-cli"
  ip netns add "$srv" && ip netns add "$cli" || { echo "ip netns add failed"; exit 1; }
  # The clients' side receives on one queue per client core, as a many-queue network card
  # would spread it; the server's side on one.
  queues=$(echo "$CLIENT_CORES" | tr , '\n' | wc -l)
  ip link add rs0 netns "$srv" numtxqueues "$queues" numrxqueues 1 type veth \
    peer name rc0 netns "$cli" numtxqueues 1 numrxqueues "$queues" || { echo "veth failed"; exit 1; }
  ip -n "$srv" addr add "$net.1/24" dev rs0
  for i in 2 3 4 5 6 7 8 9; do ip -n "$cli" addr add "$net.$i/24" dev rc0; done
  for pair in "$srv rs0" "$cli rc0"; do
    set -- $pair
    ip -n "$1" link set lo up
    ip -n "$1" link set "$2" up
  done
  # steer NS DEV CORES DEFER: where DEV's receive work runs.
  steer() {
    local ns=$1 dev=$2 cores=$3 defer=$4
    if [[ "$steering" == rps ]]; then
      # Each received packet handed to one of CORES (an inter-processor interrupt each time
      # that core's queue was empty).
      ip netns exec "$ns" sh -c "for f in /sys/class/net/$dev/queues/rx-*/rps_cpus; do echo $(cpu_mask "$cores") > \$f; done"
      return
    fi
    # Default: each receive queue polled by a kernel thread of its own on one of CORES. With
    # DEFER > 0 the thread polls again every NETNS_POLL_US us, up to DEFER times without a
    # packet, before it waits to be woken (like a card's interrupt coalescing): the sender
    # does not wake it for each packet. (TSO off: large sends would bypass the polled queue.)
    ip netns exec "$ns" sh -c "ethtool -K $dev gro on tso off > /dev/null &&
      echo 1 > /sys/class/net/$dev/threaded &&
      echo $defer > /sys/class/net/$dev/napi_defer_hard_irqs &&
      echo $(( ${NETNS_POLL_US:-100} * 1000 )) > /sys/class/net/$dev/gro_flush_timeout" || { echo "threaded polling of $dev failed"; exit 1; }
    local list=(${cores//,/ }) i=0 pid
    for pid in $(pgrep -x "napi/$dev-[0-9]*"); do
      taskset -pc "${list[i % ${#list[@]}]}" "$pid" > /dev/null
      i=$(( i + 1 ))
    done
  }
  # The clients' polling threads run on (their cores are the clients' to spend). What the
  # clients send is received, as on loopback, by the sending client's core, unless
  # SERVER_RX=napi: then by a thread on the server's core, woken as it arrives.
  ip netns exec "$srv" ethtool -K rs0 tso off > /dev/null
  [[ "${SERVER_RX:-sender}" == napi ]] && steer "$srv" rs0 "$SERVER_CORES" "${SERVER_DEFER:-0}"
  steer "$cli" rc0 "$CLIENT_CORES" "${CLIENT_DEFER:-1000}"
  server_addr=$net.1 api_addr=$net.2 client_source=$net.2
  in_server=(ip netns exec "$srv") in_client=(ip netns exec "$cli")
  echo "network namespaces $srv (server, $server_addr) and $cli (clients, $net.2-9), a veth pair" \
       "of $queues queues; the clients' receive work ($steering) on their cores $CLIENT_CORES, the server's ${SERVER_RX:-sender}"
fi

key="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
printf '{"server_key":"%s"}\n' "$key" > "$work/keys.json"

# run NAME CLIENTS ROOM_SIZE RATE [client options...]
run() {
  local name=$1 clients=$2 size=$3 rate=$4
  shift 4
  local recovery=${RECOVERY:-120}
  # Load clients chat faster than players: the per-connection frame limit is lifted.
  printf '{"connect_deadline_seconds":120,"idle_timeout_seconds":120,"frames_per_second":1000,"frame_burst":2000,"stats_log_seconds":5}\n' \
    > "$work/room.json"
  local threads_arg=(--threads "$THREADS")
  "${in_server[@]}" nice -n "$SERVER_NICE" taskset -c "$SERVER_CORES" "$SERVER_BIN" --game chat \
    --bind "$server_addr" --port "$PORT" --api "http://$api_addr:$API_PORT/app/v2.7/" --keys "$work/keys.json" --config "$work/room.json" \
    --recovery-seconds "$recovery" "${threads_arg[@]}" 2> "$work/server.log" &
  server_pid=$!
  sleep 0.3
  echo "== $name: $clients clients in rooms of $size, $rate chat/s each; server on cores $SERVER_CORES" \
       "(threads $THREADS), clients on $CLIENT_CORES; load average $(cut -d' ' -f1-3 /proc/loadavg)"
  # How busy the server's cores are over the measured window, whatever ran on them: the
  # server's own CPU leaves out receive work the kernel does there on others' behalf.
  ( until grep -q '^setup:' "$work/out.log" 2>/dev/null; do sleep 0.2; done; sleep 3
    cores_busy() { awk -v list=",$SERVER_CORES," '$1 ~ /^cpu[0-9]/ && index(list, "," substr($1, 4) ",") {
      for (i = 2; i <= 11; i++) t += $i; idle += $5 + $6; si += $8 } END { print t, idle, si }' /proc/stat; }
    read -r t0 i0 s0 < <(cores_busy); sleep "$WINDOW"; read -r t1 i1 s1 < <(cores_busy)
    awk -v t=$(( t1 - t0 )) -v i=$(( i1 - i0 )) -v s=$(( s1 - s0 )) -v n="$(echo "$SERVER_CORES" | tr , "\\n" | wc -l)" 'BEGIN {
      if (t > 0) printf "server cores: %.2f of %d busy over the window (%.2f in softirq)\n", n * (t - i) / t, n, n * s / t }' ) \
    > "$work/cores.log" 2>&1 &
  local cores_pid=$!
  local perf_pid=""
  if [[ "${PERF:-0}" == 1 ]]; then
    # Over the measured window only: the client prints "setup:" before the warm-up.
    ( until grep -q '^setup:' "$work/out.log" 2>/dev/null; do sleep 0.2; done; sleep 3
      exec perf record -g -o "/tmp/bench-room-$name.perf" -p "$server_pid" -- sleep "$(( WINDOW < 15 ? WINDOW : 15 ))" ) \
      > "$work/perf.log" 2>&1 &
    perf_pid=$!
  fi
  "${in_client[@]}" timeout 600 nice -n "$CLIENT_NICE" taskset -c "$CLIENT_CORES" "$CLIENT_BIN" \
    --servers "$server_addr:$PORT" --source "$client_source" --api-bind "$api_addr" --api-port "$API_PORT" \
    --server-key "$key" --clients "$clients" --room-size "$size" --rate "$rate" \
    --seconds "$WINDOW" --threads "${CLIENT_THREADS:-6}" --on-time-ms "$ON_TIME_MS" \
    --server-pid "$server_pid" --busy-poll "${BUSY_POLL:-0}" "$@" > "$work/out.log" 2>&1 || echo "load client failed ($?)"
  cat "$work/out.log"
  kill "$cores_pid" 2>/dev/null || true; wait "$cores_pid" 2>/dev/null || true
  cat "$work/cores.log"
  if [[ -n "$perf_pid" ]]; then
    wait "$perf_pid" || true
    local report="/tmp/bench-room-$name.txt"
    { perf report -i "/tmp/bench-room-$name.perf" --no-children --sort dso --stdio -g none 2>/dev/null
      perf report -i "/tmp/bench-room-$name.perf" --no-children --sort symbol --stdio -g none 2>/dev/null
      perf report -i "/tmp/bench-room-$name.perf" --children --sort symbol --stdio -g none 2>/dev/null \
        | grep -E 'sys_(read|write|recvfrom|sendto|sendmsg|epoll_wait|writev|readv)\b|do_syscall_64|sock_def_readable|tcp_sendmsg$|tcp_recvmsg$'
    } | grep -v '^#' | grep -v '^$' | head -60 > "$report" || true
    echo "perf: /tmp/bench-room-$name.perf; kernel/user split and top symbols in $report:"
    head -4 "$report"
  fi
  kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""
  # The busiest 5 s between two of the server's count lines: system calls per message.
  grep -h 'since start' "$work/server.log" | sed 's/[^0-9 ]//g' | awk '
    { r = $(NF-4); w = $(NF-3); c = $(NF-2); m = $(NF-1); f = $NF
      if (NR > 1 && f - pf > best) { best = f - pf; br = r - pr; bw = w - pw; bc = c - pc; bm = m - pm }
      pr = r; pw = w; pc = c; pm = m; pf = f }
    END { if (best > 0) printf "server io, busiest 5 s: %d messages in, %d frames out; %.2f reads and %.2f writes per message in, %.2f frames per write, %.1f writes per write system call\n", bm, best, br / bm, bw / bm, best / bw, bw / (bc > 0 ? bc : 1) }' || true
  sleep 1
}

for w in $WORKLOADS; do
  case "$w" in
    w1k) run w1k 1000 4 1 ;;
    w5k) run w5k 5000 4 1 ;;
    w10k) run w10k 10000 2 0.2 ;;
    w19k) run w19k 19000 4 1 ;;
    peak) for r in 10 15 20 25; do run "peak-$r" 1000 4 "$r"; done ;;
    scale) run "scale-$THREADS" $(( 4500 * THREADS )) 4 "${SCALE_RATE:-1}" ;;
    joins) run joins 18000 4 0.2 --warmup 1 ;;
    waves) RECOVERY=5 run waves 5000 4 1 --waves 5 --wave-pause 8 --seconds 5 ;;
    *) echo "unknown workload $w"; exit 2 ;;
  esac
done
