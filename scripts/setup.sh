#!/usr/bin/env bash
# Makes sure every Debian package in scripts/packages.txt is installed.
# As root the missing ones are installed with apt-get; otherwise we stop and name them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
stamp="${1:-}"
list=$(grep -v '^\s*#' "$here/packages.txt" | grep -v '^\s*$')
extra=${KELVORA_EXTRA_PACKAGES:-}
missing=()
for p in $list $extra; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  [ -n "$stamp" ] && touch "$stamp"
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
[ -n "$stamp" ] && touch "$stamp"
exit 0
