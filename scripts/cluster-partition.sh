#!/usr/bin/env bash
# The partition run: machines stood in for by network namespaces on this host (Redis in one,
# three Ludo room nodes in three, the API server in one, the scripted players in one), all on
# one bridge. Mid-match an nftables rule cuts one node off from Redis and from its players.
# It prints what the players saw and what the API booked, and checks: no fee or prize booked
# twice, no fee taken for a match that was neither paid out nor refunded, every balance equal
# to its ledger (`kelvora-api admin audit`), and whether the cut-off node's players got their
# sessions back on another node within the recovery allowance.
#
#   scripts/cluster-partition.sh [BUILD_DIR]
#
# Root only (namespaces, nftables); elsewhere it says so and exits 0. Everything it starts
# is stopped and every namespace removed on exit. Bounded: the players stop after
# RUN_SECONDS (90); the bookings are waited for SETTLE_SECONDS (30) at most.
# env: TABLES (3 one-on-one tables of fee 50), CUT_AFTER (4 s after play starts), CUT_NODE
#      (0, 1 or 2; 0), PACE_MS (120 per move), RECOVERY_SECONDS (15, the room setting
#      recovery_allowance_seconds), SETTLE_DEAD (10, settle_dead_node_seconds: a survivor
#      settles the matches of a node gone that long; the ledger is read again after it),
#      QUIET_MS (8000: a seat that hears nothing this long tries to recover elsewhere),
#      TAKEOVER (3, takeover_seconds: a survivor takes over the rooms of a node gone that
#      long), HEAL (1: once the players are done the cut is lifted and the cut-off node must
#      book nothing and close the rooms it lost; 0: the cut stays), NET (10.77.0; the bridge's
#      /24), KEEP (set: keep the logs).
set -uo pipefail
BUILD=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
TABLES=${TABLES:-3}
CUT_AFTER=${CUT_AFTER:-4}
CUT_NODE=${CUT_NODE:-0}
PACE_MS=${PACE_MS:-120}
RECOVERY_SECONDS=${RECOVERY_SECONDS:-15}
RUN_SECONDS=${RUN_SECONDS:-90}
SETTLE_SECONDS=${SETTLE_SECONDS:-30}
SETTLE_DEAD=${SETTLE_DEAD:-10}
TAKEOVER=${TAKEOVER:-3}
QUIET_MS=${QUIET_MS:-8000}
HEAL=${HEAL:-1}
NET=${NET:-10.77.0}
API_BIN=$BUILD/kelvora-api
ROOM_BIN=$BUILD/kelvora-room
PLAYERS_BIN=$BUILD/kelvora_cluster_partition_players

skip() { echo "cluster-partition: skipped: $*"; exit 0; }
[[ $(id -u) -eq 0 ]] || skip "needs root (network namespaces and nftables)"
for tool in ip nft redis-server redis-cli python3; do
  command -v "$tool" > /dev/null || skip "$tool is not installed (scripts/packages.txt, make bench)"
done
for exe in "$API_BIN" "$ROOM_BIN" "$PLAYERS_BIN"; do
  [[ -x $exe ]] || skip "missing $exe (make build)"
done

tag="kp$$"
hub="$tag-hub"
spaces=(redis api n0 n1 n2 play)
declare -A addr=([redis]=$NET.2 [api]=$NET.3 [n0]=$NET.10 [n1]=$NET.11 [n2]=$NET.12 [play]=$NET.20)
work=$(mktemp -d /tmp/cluster-partition-XXXXXX)
pids=()

cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2> /dev/null; done
  for p in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$p" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$p" 2> /dev/null
    wait "$p" 2> /dev/null
  done
  for s in "${spaces[@]}" hub; do
    local ns="$tag-$s"
    [[ -e /run/netns/$ns ]] || continue
    # Whatever still runs in it (nothing, normally) goes with it.
    for p in $(ip netns pids "$ns" 2> /dev/null); do kill -9 "$p" 2> /dev/null; done
    ip netns del "$ns" 2> /dev/null
  done
  if [[ -n ${KEEP:-} ]]; then echo "cluster-partition: the run's logs are kept in $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

in_ns() { local ns="$tag-$1"; shift; ip netns exec "$ns" "$@"; }
# start NAME SPACE CMD...: in the background, output to $work/NAME.log
start() {
  local name=$1 space=$2; shift 2
  in_ns "$space" "$@" > "$work/$name.log" 2>&1 &
  pids+=($!)
}
# wait_port SPACE HOST PORT: up to 10 s
wait_port() {
  for _ in $(seq 100); do
    in_ns "$1" bash -c "exec 3<>/dev/tcp/$2/$3" 2> /dev/null && return 0
    sleep 0.1
  done
  return 1
}
fail() { echo "cluster-partition: could not run: $*"; exit 1; }

# The bridge lives in a namespace of its own; each "machine" gets a veth link to it.
ip netns add "$hub" || fail "ip netns add"
ip -n "$hub" link add br0 type bridge && ip -n "$hub" link set br0 up && ip -n "$hub" link set lo up
for s in "${spaces[@]}"; do
  ns="$tag-$s"
  ip netns add "$ns" || fail "ip netns add $ns"
  ip link add eth0 netns "$ns" type veth peer name "h-$s" netns "$hub" || fail "veth for $s"
  ip -n "$hub" link set "h-$s" master br0 up
  ip -n "$ns" addr add "${addr[$s]}/24" dev eth0
  ip -n "$ns" link set eth0 up
  ip -n "$ns" link set lo up
done

start redis redis redis-server --bind "${addr[redis]}" --port 6379 --protected-mode no --save '' \
  --appendonly no --dir "$work"
wait_port redis "${addr[redis]}" 6379 || fail "redis did not start"
redis_url="redis://${addr[redis]}:6379/0"

# The API server on its own SQLite, with cheap password hashing for the sign-ups.
mkdir -p "$work/api"
python3 - "$root" "$work" "${addr[api]}" "$redis_url" "$RECOVERY_SECONDS" "$SETTLE_DEAD" "$TAKEOVER" << 'PY'
import json, sys
root, work, api, redis, recovery, dead, takeover = sys.argv[1:]
a = json.load(open(root + "/config/api-server.json"))
a.update(bind=api, port=8480, password_hash_cost="min", pages_dir=root + "/server/api/pages", redis=redis)
json.dump(a, open(work + "/api-server.json", "w"), indent=2)
r = json.load(open(root + "/config/room-server.json"))
r.update(recovery_allowance_seconds=int(recovery), hold_seat_seconds=int(recovery),
         frames_per_second=1000, frame_burst=2000, stats_log_seconds=5,
         settle_dead_node_seconds=int(dead), takeover_seconds=int(takeover))
r["games"]["ludo"] = {"turn_seconds": 3, "computer_delay_seconds": 0, "booking_retry_seconds": 0.5,
                      "seat_seconds": 5, "match_log": work + "/ludo-matches.log"}
json.dump(r, open(work + "/room-server.json", "w"), indent=2)
PY
cp "$root/config/keys.json" "$root/config/service.json" "$work/"
api_args=(--config "$work/api-server.json" --data "$work/api")
start api api "$API_BIN" "${api_args[@]}" --threads 2
wait_port api "${addr[api]}" 8480 || fail "kelvora-api did not start: $(tail -3 "$work/api.log")"

for i in 0 1 2; do
  start "node$i" "n$i" "$ROOM_BIN" --game ludo --bind "${addr[n$i]}" --port 8491 --threads 2 \
    --api "http://${addr[api]}:8480/app/v2.7/" --config "$work/room-server.json" \
    --keys "$work/keys.json" --redis "$redis_url" --node "node$i"
done
for i in 0 1 2; do
  wait_port "n$i" "${addr[n$i]}" 8491 || fail "node$i did not start: $(tail -3 "$work/node$i.log")"
done
for _ in $(seq 50); do
  [[ $(in_ns redis redis-cli -h "${addr[redis]}" SCARD kelvora:ludo:nodes) == 3 ]] && break
  sleep 0.1
done
echo "cluster-partition: redis ${addr[redis]}, api ${addr[api]}, node0..2 ${addr[n0]} ${addr[n1]} ${addr[n2]}," \
     "players ${addr[play]}; $TABLES paid one-on-one Ludo tables, each pair on two nodes"

client_key=$(python3 -c "import json;print(json.load(open('$work/keys.json'))['client_key'])")
node_args=()
for i in 0 1 2; do node_args+=(--node "${addr[n$i]}:8491"); done
start players play "$PLAYERS_BIN" --api "http://${addr[api]}:8480" --api-data "$work/api" \
  --client-key "$client_key" "${node_args[@]}" --tables "$TABLES" --fee 50 --pace-ms "$PACE_MS" \
  --recover-seconds "$RECOVERY_SECONDS" --quiet-ms "$QUIET_MS" --seconds "$RUN_SECONDS" \
  --cut-file "$work/cut"
players_pid=${pids[-1]}

for _ in $(seq 600); do
  grep -q '^playing$\|^failed' "$work/players.log" && break
  kill -0 "$players_pid" 2> /dev/null || break
  sleep 0.1
done
sed 's/^/   /' "$work/players.log"
grep -q '^playing$' "$work/players.log" || fail "the players were not seated"
rcli() { in_ns redis redis-cli -h "${addr[redis]}" "$@"; }
declare -A home_of=()
for k in $(rcli --scan --pattern 'kelvora:ludo:room:*'); do home_of[${k##*:}]=$(rcli GET "$k"); done
echo "   rooms' home nodes: $(for r in "${!home_of[@]}"; do printf '%s=%s ' "$r" "${home_of[$r]}"; done)"

sleep "$CUT_AFTER"
echo "   rooms' sealed states in Redis: $(for r in "${!home_of[@]}"; do printf '%s %s bytes  ' "$r" "$(rcli HSTRLEN "kelvora:ludo:snap:$r" data)"; done)"
cut=${addr[n$CUT_NODE]}
echo "cluster-partition: cutting node$CUT_NODE ($cut) off from Redis and the players (nftables in its namespace)"
in_ns "n$CUT_NODE" nft -f - << NFT || fail "nft"
table inet partition {
  chain in { type filter hook input priority 0; policy accept; ip saddr { ${addr[redis]}, ${addr[play]} } drop; }
  chain out { type filter hook output priority 0; policy accept; ip daddr { ${addr[redis]}, ${addr[play]} } drop; }
}
NFT
cut_at=$(date +%s)
date +%s%3N > "$work/cut"
for _ in $(seq 60); do
  [[ -z $(in_ns redis redis-cli -h "${addr[redis]}" EXISTS "kelvora:ludo:node:node$CUT_NODE" | grep 1) ]] && break
  sleep 0.1
done
echo "   node$CUT_NODE's heartbeat record gone from Redis $(( $(date +%s) - cut_at )) s after the cut"
# The cut-off node's own rooms: when a survivor takes each over (its home record changes).
cut_ms=$(cat "$work/cut")
pending=()
for r in "${!home_of[@]}"; do [[ ${home_of[$r]} == "node$CUT_NODE" ]] && pending+=("$r"); done
taken=0
for _ in $(seq 300); do
  (( ${#pending[@]} )) || break
  left=()
  for r in "${pending[@]}"; do
    now_home=$(rcli GET "kelvora:ludo:room:$r")
    if [[ -n $now_home && $now_home != "node$CUT_NODE" ]]; then
      echo "   room $r of node$CUT_NODE taken over by $now_home $(( $(date +%s%3N) - cut_ms )) ms after the cut"
      taken=$(( taken + 1 ))
    else
      left+=("$r")
    fi
  done
  pending=("${left[@]}")
  (( ${#pending[@]} )) && sleep 0.1
done
for r in "${pending[@]}"; do echo "   room $r of node$CUT_NODE not taken over within 30 s"; done

# The players stop by themselves (a result on every seat, or RUN_SECONDS).
for _ in $(seq $(( (RUN_SECONDS + 30) * 10 ))); do kill -0 "$players_pid" 2> /dev/null || break; sleep 0.1; done
kill "$players_pid" 2> /dev/null
wait "$players_pid" 2> /dev/null
players_rc=$?
echo "cluster-partition: what the players saw"
sed -n '/^playing$/,$p' "$work/players.log" | tail -n +2 | sed 's/^/   /'

# Bookings: wait (bounded) until no match has fees without a prize or refund, then check.
ids=$(sed -n 's/^player \([^ ]*\) on .*/\1/p' "$work/players.log")
ledger() {
  for id in $ids; do in_ns api "$API_BIN" "${api_args[@]}" admin balance "$id" 2>&1 | sed "s/^/$id /"; done
}
check() {
  ledger | python3 -c '
import sys, collections
fees, prizes, refunds = collections.Counter(), collections.Counter(), collections.Counter()
for line in sys.stdin:
    f = line.split()
    if len(f) < 5 or not f[1].startswith("#"): continue
    who, kind, ref = f[0], f[2], f[4].strip("()")
    {"TAKE_FEE": fees, "PAY_PRIZE": prizes, "REFUND": refunds}.get(kind, collections.Counter())[(who, ref)] += 1
twice = [f"{k} {w} {r} x{n}" for k, c in (("TAKE_FEE", fees), ("PAY_PRIZE", prizes), ("REFUND", refunds)) for (w, r), n in c.items() if n > 1]
matches = {r for _, r in fees}
open_ = sorted(r for r in matches if not any(rr == r for _, rr in prizes) and not any(rr == r for _, rr in refunds))
paid = sorted(r for r in matches if any(rr == r for _, rr in prizes))
refunded = sorted(r for r in matches if any(rr == r for _, rr in refunds))
print(f"matches with fees {len(matches)}, paid out {len(paid)}, refunded {len(refunded)}, neither yet {len(open_)}")
both = sorted(set(paid) & set(refunded))
# One-on-one tables have one winner: a second player paid is a second settlement.
winners = collections.Counter(r for (_, r) in prizes)
for t in twice: print("BOOKED TWICE:", t)
for r in both: print("BOOKED TWICE: match", r, "paid out and refunded")
for r, n in sorted(winners.items()):
    if n > 1: print("BOOKED TWICE: match", r, "paid out to", n, "players")
both += [r for r, n in winners.items() if n > 1]
for r in open_: print("FEES WITHOUT PRIZE OR REFUND:", r)
sys.exit(2 if twice or both else 1 if open_ else 0)'
}
settled=0
for _ in $(seq $(( SETTLE_SECONDS * 2 ))); do
  check > "$work/check.txt"
  rc=$?
  (( rc == 0 )) && settled=1
  (( rc == 1 )) || break
  sleep 0.5
done
# A survivor settles a node it takes for dead after settle_dead_node_seconds: look again then.
if (( settled )); then
  while (( $(date +%s) < cut_at + 3 + SETTLE_DEAD + 5 )); do sleep 0.5; done
  check > "$work/check.txt" || settled=0
fi
# The cut lifted: the cut-off node finds its rooms another node's and closes them, booking
# nothing (what it would have booked while cut off it held, unable to ask Redis).
healed=""
if (( HEAL )); then
  in_ns "n$CUT_NODE" nft delete table inet partition
  echo "cluster-partition: cut lifted $(( $(date +%s) - cut_at )) s after it was made"
  for _ in $(seq 100); do
    grep -q "another node" "$work/node$CUT_NODE.log" && break
    sleep 0.1
  done
  sleep 3
  closed=$(grep -c "another node has taken this room over\|is another node's now" "$work/node$CUT_NODE.log")
  healed="node$CUT_NODE closed $closed room(s) it lost, booking nothing for them"
  echo "   $healed"
  check > "$work/check.txt" || settled=0
fi
echo "cluster-partition: the API's ledger"
sed 's/^/   /' "$work/check.txt"
in_ns api "$API_BIN" "${api_args[@]}" admin audit > "$work/audit.txt" 2>&1
audit=$?
sed 's/^/   audit: /' "$work/audit.txt"

faults=()
(( players_rc == 0 )) && grep -q '^players: ' "$work/players.log" || faults+=("the players' program failed (exit $players_rc)")
(( settled )) || faults+=("money booked twice, or fees neither paid out nor refunded (see the ledger above)")
(( audit == 0 )) || faults+=("the ledger audit failed")
lost=$(grep -c "lost its node" "$work/players.log")
back=$(grep "lost its node" "$work/players.log" | grep -vc "recovered on -")
unfinished=$(grep -c "^seat .* unfinished" "$work/players.log")
echo "cluster-partition: $lost seat(s) lost their node, $back recovered on another node within ${RECOVERY_SECONDS} s;" \
     "$unfinished seat(s) without a result"
(( back == lost )) || faults+=("$(( lost - back )) cut-off seat(s) did not get their session back on another node")
(( ${#pending[@]} == 0 )) || faults+=("${#pending[@]} room(s) of node$CUT_NODE not taken over")
(( unfinished == 0 )) || faults+=("$unfinished seat(s) without a result")
for i in 0 1 2; do
  grep -iE 'error|fail|lost|gone|redis' "$work/node$i.log" | tail -4 | sed "s/^/   node$i: /"
done
if (( ${#faults[@]} )); then
  printf 'cluster-partition: FAULTS FOUND: %s\n' "${faults[@]}"
else
  echo "cluster-partition: ok: nothing booked twice, nothing lost, every cut-off seat recovered"
fi
exit 0
