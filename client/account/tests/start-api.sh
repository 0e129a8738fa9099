# Sourced by the end-to-end scripts: start_api DATA_DIR LOG starts the API server on a free
# loopback port and waits until it accepts connections, setting `port` and `api_pid`. A
# server that exits at once (its port taken in between) is started again on another port; one
# that never answers fails the run with its log, instead of letting the screens time out later.
start_api() {
  local data=$1 log=$2 attempt
  for attempt in 1 2 3; do
    port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
    "$api" --port "$port" --data "$data" >"$log" 2>&1 &
    api_pid=$!
    for _ in $(seq 1 300); do
      (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
      kill -0 "$api_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$api_pid" 2>/dev/null
    wait "$api_pid" 2>/dev/null
    api_pid=""
    echo "the API server did not come up on port $port (attempt $attempt):"
    tail -5 "$log"
  done
  echo "FAILED: no API server"
  exit 1
}
