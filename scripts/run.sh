#!/usr/bin/env bash
# Starts Orvalis in a working directory that holds the icon and legend pictures, next to the
# example calculation folder. Without a display it draws the example's figure with orvalis-cli
# instead, says where it is and how to start the window on a virtual display, and succeeds.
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
  figure="$work/model-CsCl.png"
  cd "$work"
  "$root/$build/src/cli/orvalis-cli" plot model-CsCl --out "$figure"
  echo "There is no display here (DISPLAY is not set), so Orvalis drew the example folder's"
  echo "figure with orvalis-cli:"
  echo "  $figure"
  echo "To start the Orvalis window on a virtual display:"
  echo "  cd $work && xvfb-run -s '-screen 0 1600x1000x24' $root/$build/src/app/orvalis"
  exit 0
fi
cd "$work"
exec "$root/$build/src/app/orvalis"
