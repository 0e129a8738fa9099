#!/usr/bin/env bash
# Runs every benchmark of the build tree given as $1 (default build/): the Google Benchmark
# programs, then the bounded loopback load scripts of the servers. Figures go to stdout.
set -uo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
export SDL_RENDER_DRIVER=${SDL_RENDER_DRIVER:-software}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
for b in $(find "$build" -type f -executable \( -name '*_bench' \) | sort); do
  echo "== $b"
  "$b" --benchmark_min_time=0.2 2>&1 | grep -v '^\*\*\*'
done
for s in bench-api.sh bench-room.sh bench-cluster.sh cluster-partition.sh; do
  [ -x "$root/scripts/$s" ] || [ -f "$root/scripts/$s" ] || continue
  echo "== scripts/$s"
  bash "$root/scripts/$s" "$build"
done
