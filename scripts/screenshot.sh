#!/usr/bin/env bash
# Writes a PNG of one screen without a display: scripts/screenshot.sh [SCENE] [OUT.png] [kelvora options...]
# e.g. scripts/screenshot.sh LobiScene var/lobby.png --wait 2
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scene=${1:-firstScene}
out=${2:-$root/var/screens/$scene.png}
shift $(( $# > 2 ? 2 : $# ))
bin=${KELVORA_BIN:-$root/build/kelvora}
if [ ! -x "$bin" ]; then
  echo "screenshot: $bin is not built (run make build first)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")" "$root/var/screens"
export SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy
exec "$bin" --scene "$scene" --screenshot "$out" --prefs "$root/var/screens/prefs.json" --frames 10 "$@"
