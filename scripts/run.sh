#!/usr/bin/env bash
# Starts Orvalis in a working directory that holds the icon and legend pictures,
# next to the example calculation folder.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
work="$root/run"
mkdir -p "$work"
cp -f "$root"/resources/icon_band.ico "$root"/resources/*.png "$work"/ 2>/dev/null || true
if [ -d "$root/examples" ]; then
  for d in "$root"/examples/*/; do
    [ -d "$d" ] && ln -sfn "$d" "$work/$(basename "$d")"
  done
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "There is no display here (DISPLAY is not set)."
  echo "Run Orvalis under a virtual display instead:"
  echo "  cd $work && xvfb-run -s '-screen 0 1600x1000x24' $root/$build/src/app/orvalis"
  exit 1
fi
cd "$work"
exec "$root/$build/src/app/orvalis"
