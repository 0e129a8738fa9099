#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster on 127.0.0.1 for the API server tests.
#   postgres-cluster.sh start DIR   -> DIR/url holds the connection URL
#   postgres-cluster.sh stop DIR
# Without PostgreSQL installed, start says so and leaves no url: the cases then skip.
set -uo pipefail
action=$1
dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)

as_owner() {
  if [ "$(id -u)" = 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

case "$action" in
start)
  rm -f "$dir/url"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    echo "PostgreSQL is not installed: the PostgreSQL cases of the API server tests are skipped"
    exit 0
  fi
  if [ "$(id -u)" = 0 ] && ! id postgres >/dev/null 2>&1; then
    echo "no postgres user to run the cluster as: the PostgreSQL cases are skipped"
    exit 0
  fi
  # initdb's helper shells write to /dev/null as the postgres user. A machine whose null
  # device lost its usual mode (seen on a CI machine: 0644) fails every run, so as
  # root the device gets its standard mode back.
  if [ "$(id -u)" = 0 ] && [ -c /dev/null ] && [ "$(stat -c %a /dev/null)" != 666 ]; then
    echo "/dev/null had mode $(stat -c %a /dev/null); restoring 0666 so the postgres user can write to it"
    chmod 666 /dev/null
  fi
  # A stale cluster from an interrupted run is stopped first.
  "$0" stop "$dir"
  mkdir -p "$dir"
  # The cluster lives under /tmp: the build tree may sit where the postgres user cannot reach.
  cluster=$(mktemp -d /tmp/kelvora-pg-XXXXXX)
  echo "$cluster" > "$dir/cluster"
  mkdir -p "$cluster/data" "$cluster/sock"
  [ "$(id -u)" = 0 ] && chown -R postgres "$cluster"
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  if ! as_owner "$bin/initdb" -D "$cluster/data" -U kelvora --auth=trust -E UTF8 --no-instructions \
      >"$dir/initdb.log" 2>&1; then
    cat "$dir/initdb.log"; exit 1
  fi
  if ! as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/sock/server.log" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -c port=$port -c unix_socket_directories=$cluster/sock -c fsync=off -c max_connections=300" \
      start >"$dir/pg_ctl.log" 2>&1; then
    cat "$dir/pg_ctl.log" "$cluster/sock/server.log" 2>/dev/null; exit 1
  fi
  echo "postgresql://kelvora@127.0.0.1:$port/postgres" > "$dir/url"
  echo "PostgreSQL test cluster on 127.0.0.1:$port"
  ;;
stop)
  cluster=$(cat "$dir/cluster" 2>/dev/null)
  if [ -n "$cluster" ] && [ -n "$bin" ] && [ -f "$cluster/data/postmaster.pid" ]; then
    as_owner "$bin/pg_ctl" -D "$cluster/data" -m fast stop >/dev/null 2>&1
  fi
  case "$cluster" in /tmp/kelvora-pg-*) rm -rf "$cluster" ;; esac
  rm -f "$dir/url" "$dir/cluster"
  ;;
esac
exit 0
