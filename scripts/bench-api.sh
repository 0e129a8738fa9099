#!/usr/bin/env bash
# Bounded load runs of kelvora-api on loopback, pinned to two cores:
#   1. nginx serving a static copy of the USER_INFO reply (the yardstick)
#   2. USER_INFO on SQLite
#   3. USER_INFO on PostgreSQL (a throwaway cluster; skipped when PostgreSQL is missing)
#   4. the durable write mix (orders, payment page, payouts, fee bookings) on SQLite, on SQLite
#      with synchronous=NORMAL, and on PostgreSQL: one player, eight players, and eight players
#      through two server processes sharing the database
# The servers size their threads and connections to the cores taskset gives them.
# usage: scripts/bench-api.sh [BUILD_DIR]   (env: DURATION=10s CONNECTIONS=64 SERVER_CPUS=0,1
#                                            LOAD_CPUS=2,3 DB_CPUS=4,5)
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
api="$build/kelvora-api"
duration=${DURATION:-10s}
conns=${CONNECTIONS:-64}
server_cpus=${SERVER_CPUS:-0,1}
load_cpus=${LOAD_CPUS:-2,3}
db_cpus=${DB_CPUS:-4,5}
for tool in wrk taskset curl python3; do
  command -v "$tool" >/dev/null || { echo "bench-api: $tool is needed (apt-get install wrk util-linux curl python3)"; exit 1; }
done
[ -x "$api" ] || { echo "bench-api: build $api first"; exit 1; }

work=$(mktemp -d /tmp/kelvora-bench-XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}" $(cat "$work"/*.pid 2>/dev/null); do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -f "$work/pg/cluster" ] && bash server/api/tests/postgres-cluster.sh stop "$work/pg"
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_http() { for _ in $(seq 1 100); do curl -sf "$1" >/dev/null && return 0; sleep 0.1; done; echo "bench-api: $1 did not answer"; exit 1; }
key=$(python3 -c 'import json;print(json.load(open("config/keys.json"))["client_key"])')
server_key=$(python3 -c 'import json;print(json.load(open("config/keys.json"))["server_key"])')

# Starts the API server pinned to the server cores; prints its base URL.
start_api() {  # name, extra args...
  local name=$1; shift
  local port; port=$(free_port)
  taskset -c "$server_cpus" "$api" --port "$port" --data "$work/$name" "$@" >"$work/$name.log" 2>&1 &
  echo $! > "$work/$name.pid"  # this runs in a subshell: the pid goes through a file
  wait_http "http://127.0.0.1:$port/health"
  echo "http://127.0.0.1:$port"
}

# Signs a user up through the real OTP flow; prints "id token".
sign_up() {  # base, data dir name, mobile
  local u="$1/app/vp3.4/" mobile=$3
  local record="{\"name\":\"Bench\",\"email\":\"b$mobile@example.in\",\"mobile\":\"$mobile\",\"password\":\"bench-pass\",\"parent_r_code\":\"\",\"image\":\"AVTAR-1\"}"
  local rec; rec=$(curl -s "$u" --data-urlencode TAG=OTP --data-urlencode "mobile=$mobile" --data-urlencode type=SIGN_UP \
      --data-urlencode "data=$record" --data-urlencode "key=$key" | python3 -c 'import json,sys;print(json.load(sys.stdin)["data"][0])')
  local otp; otp=$(python3 -c "import json,sys
for l in open('$work/$2/otp-outbox.jsonl'): d=json.loads(l)
print(d['otp'])")
  curl -s "$u" -d "TAG=VERIFY_OTP&record=$rec&otp=$otp&key=$key" >/dev/null
  curl -s "$u" -d "TAG=LOGIN&email=$mobile&password=bench-pass&key=$key" |
    python3 -c 'import json,sys;d=json.load(sys.stdin)["data"][0];print(d["id"],d["token"])'
}

user_info_script() {  # token -> lua file
  cat > "$work/user-info.lua" <<LUA
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/x-www-form-urlencoded"
wrk.body = "TAG=USER_INFO&token=$1&key=$key&gameVersion=1.0&fcm=&device=bench&token=$1"
LUA
}

run_wrk() {  # label, url, [script]
  local label=$1 url=$2 script=${3:-}
  local out
  out=$(taskset -c "$load_cpus" wrk -t2 -c"$conns" -d"$duration" --latency ${script:+-s "$script"} "$url")
  local rps; rps=$(echo "$out" | awk '/Requests\/sec/ {print $2}')
  local p99; p99=$(echo "$out" | awk '$1=="99%" {print $2}')
  local errors; errors=$(echo "$out" | awk '/Non-2xx|Socket errors/' | tr '\n' ' ')
  printf '%-34s %10s req/s   p99 %-8s %s\n' "$label" "$rps" "$p99" "$errors"
  echo "$rps" > "$work/rps-$(echo "$label" | tr -c 'a-zA-Z0-9' _)"
}

echo "kelvora-api load runs: server on cpus $server_cpus, wrk on cpus $load_cpus, $duration each, $conns connections"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"

# --- SQLite ---
base=$(start_api sqlite)
read -r uid token < <(sign_up "$base" sqlite 9800000001)
user_info_script "$token"
curl -s "$base/app/vp3.4/" -d "TAG=USER_INFO&token=$token&key=$key&token=$token" > "$work/user-info.json"
echo "USER_INFO reply: $(wc -c < "$work/user-info.json") bytes"

# --- nginx with a static copy of the reply, same cores ---
if command -v nginx >/dev/null; then
  nport=$(free_port)
  mkdir -p "$work/nginx/html"
  cp "$work/user-info.json" "$work/nginx/html/user-info.json"
  chmod -R a+rX "$work"
  cat > "$work/nginx/nginx.conf" <<NGINX
worker_processes 2;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
  access_log off;
  default_type application/json;
  keepalive_requests 1000000;
  client_body_temp_path $work/nginx/tmp;
  proxy_temp_path $work/nginx/tmp;
  fastcgi_temp_path $work/nginx/tmp;
  uwsgi_temp_path $work/nginx/tmp;
  scgi_temp_path $work/nginx/tmp;
  server { listen 127.0.0.1:$nport; root $work/nginx/html; }
}
NGINX
  taskset -c "$server_cpus" nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
  pids+=($!)
  wait_http "http://127.0.0.1:$nport/user-info.json"
  run_wrk "nginx static reply (GET)" "http://127.0.0.1:$nport/user-info.json"
else
  echo "nginx is not installed: no yardstick (apt-get install nginx-light)"
fi

run_wrk "USER_INFO, SQLite" "$base/app/vp3.4/" "$work/user-info.lua"

# --- payment and payout mix on SQLite ---
cat > "$work/mix.lua" <<LUA
-- Each thread opens orders, pays them on the payment page, asks for payouts and books fees.
local token, uid = "$token", "$uid"
local key, server_key = "$key", "$server_key"
local counter, pending, thread_id = 0, {}, 0
local form = { ["Content-Type"] = "application/x-www-form-urlencoded" }
setup = function(thread) counter = counter + 1; thread:set("thread_id", counter) end
request = function()
  counter = counter + 1
  if #pending > 0 then
    local order = table.remove(pending)
    return wrk.format("POST", "/app/vp3.4/app_payment.php", form, "order_id=" .. order .. "&action=pay")
  end
  local pick = counter % 3
  if pick == 0 then
    return wrk.format("POST", "/app/vp3.4/", form,
      "TAG=MAKE_PAYMENT_REQUEST&user_id=" .. uid .. "&coin=500&key=" .. key .. "&token=" .. token)
  elseif pick == 1 then
    return wrk.format("POST", "/app/vp3.4/", form,
      "TAG=ACCOUNT&transfer_type=3&user_id=" .. uid .. "&mobile=bench@upi&amount=100&key=" .. key .. "&token=" .. token)
  end
  return wrk.format("POST", "/app/v2.7/", form,
    "TAG=TAKE_FEE&server_key=" .. server_key .. "&match_id=bench-" .. thread_id .. "-" .. counter ..
    "&user_id=" .. uid .. "&amount=50&game=ludo")
end
response = function(status, headers, body)
  local order = body:match('"order_id":"(%x+)"')
  if order then table.insert(pending, order) end
end
LUA
run_wrk "payment/payout/fee mix, SQLite" "$base/" "$work/mix.lua"
audit=$("$api" --data "$work/sqlite" admin audit 2>&1 | tail -1)
echo "  after the mix: $audit"

# The same mix with commits that survive a process crash but not a power cut (no fsync each).
python3 - "$root/config" "$work/normal.json" <<'PY'
import json, os, sys
src, out = sys.argv[1], sys.argv[2]
s = json.load(open(os.path.join(src, "api-server.json")))
s["sqlite_synchronous"] = "NORMAL"
for k, default in (("keys_file", "keys.json"), ("service_file", "service.json"), ("pages_dir", "../server/api/pages")):
    s[k] = os.path.normpath(os.path.join(src, s.get(k, default)))
json.dump(s, open(out, "w"))
PY
nbase=$(start_api normal --config "$work/normal.json")
read -r nuid ntoken < <(sign_up "$nbase" normal 9800000003)
sed -e "s/local token, uid = \"$token\", \"$uid\"/local token, uid = \"$ntoken\", \"$nuid\"/" "$work/mix.lua" > "$work/mix-normal.lua"
run_wrk "same mix, synchronous=NORMAL" "$nbase/" "$work/mix-normal.lua"

# --- PostgreSQL ---
if ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
  mkdir -p "$work/pg"
  taskset -c "$db_cpus" bash server/api/tests/postgres-cluster.sh start "$work/pg" >/dev/null
  url=$(cat "$work/pg/url")
  pbase=$(start_api pgdata --db "$url")
  read -r puid ptoken < <(sign_up "$pbase" pgdata 9800000002)
  user_info_script "$ptoken"
  run_wrk "USER_INFO, PostgreSQL (db on $db_cpus)" "$pbase/app/vp3.4/" "$work/user-info.lua"
  sed -e "s/local token, uid = \"$token\", \"$uid\"/local token, uid = \"$ptoken\", \"$puid\"/" "$work/mix.lua" > "$work/mix-pg.lua"
  run_wrk "same mix, PostgreSQL" "$pbase/" "$work/mix-pg.lua"
  # Every request of the mix above changes one player's balance, so their commits queue on
  # that one row; spread over eight players the commit connections work side by side.
  players=""
  for n in 1 2 3 4 5 6 7 8; do
    read -r muid mtoken < <(sign_up "$pbase" pgdata "98100000$n$n")
    players="$players{\"$mtoken\",\"$muid\"},"
  done
  sed -e "s/^local token, uid = .*/local players = {$players}/" \
      -e 's/^request = function()/request = function()\n  local p = players[counter % #players + 1]; token, uid = p[1], p[2]/' \
      "$work/mix-pg.lua" > "$work/mix-pg-many.lua"
  run_wrk "same mix over 8 players, PostgreSQL" "$pbase/" "$work/mix-pg-many.lua"
  # Two server processes on the same database and the same players, half the connections
  # each: their batches lock the same rows at the same time.
  pbase2=$(start_api pgdata2 --db "$url")
  out1=$(mktemp -p "$work") out2=$(mktemp -p "$work")
  taskset -c "$load_cpus" wrk -t1 -c"$((conns / 2))" -d"$duration" --latency -s "$work/mix-pg-many.lua" "$pbase/" >"$out1" &
  taskset -c "$load_cpus" wrk -t1 -c"$((conns / 2))" -d"$duration" --latency -s "$work/mix-pg-many.lua" "$pbase2/" >"$out2"
  wait $!
  python3 - "$out1" "$out2" <<'PY'
import re, sys
rps, p99, errors = 0.0, 0.0, []
for path in sys.argv[1:]:
    text = open(path).read()
    rps += float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
    m = re.search(r"^\s+99%\s+([\d.]+)(us|ms|s)\s*$", text, re.M)
    p99 = max(p99, float(m.group(1)) * {"us": 0.001, "ms": 1, "s": 1000}[m.group(2)])
    errors += [l.strip() for l in text.splitlines() if "Non-2xx" in l or "Socket errors" in l]
print("%-34s %10.2f req/s   p99 %.2fms %s" % ("same, two processes on one db", rps, p99, " ".join(errors)))
PY
  echo "  after the mixes: $("$api" --data "$work/pgdata" --db "$url" admin audit 2>&1 | tail -1)"
else
  echo "PostgreSQL is not installed: skipping the PostgreSQL run"
fi

ratio() {  # label, rps file pattern
  local n s
  n=$(cat "$work"/rps-nginx* 2>/dev/null || echo 0)
  s=$(cat "$work"/$2 2>/dev/null || echo 0)
  python3 -c "n,s=float('$n' or 0),float('$s' or 0); print('$1 / nginx static: %.2f' % (s/n) if n else '')"
}
ratio "USER_INFO on SQLite" "rps-USER_INFO__SQLite*"
ratio "USER_INFO on PostgreSQL" "rps-USER_INFO__PostgreSQL*"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
