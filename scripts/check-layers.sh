#!/usr/bin/env bash
# The layers of the program, each allowed to include only itself and the layers below it:
#   common < kpath < analysis;  common < figure;  analysis, figure < bandplot < session
#   < cli, app, python.  Qt only in the desktop shell (src/app).
# Prints every include that breaks them (file:line: include) and fails; silent and 0 otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [common]="common"
  [kpath]="common kpath"
  [analysis]="common kpath analysis"
  [figure]="common figure"
  [bandplot]="common kpath analysis figure bandplot"
  [session]="common kpath analysis figure bandplot session"
  [cli]="common kpath analysis figure bandplot session cli"
  [app]="common kpath analysis figure bandplot session app"
)
layers="common kpath analysis figure bandplot session cli app"

status=0
check() {  # folder, allowed layers
  local folder=$1 ok=$2
  while IFS=: read -r file line text; do
    layer=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$text")
    [[ " $layers " == *" $layer "* ]] || continue
    if [[ " $ok " != *" $layer "* ]]; then
      echo "$file:$line: $text (a layer may include only: $ok)"
      status=1
    fi
  done < <(grep -rnE '^#include "[a-z_]+/' "$folder" --include='*.cpp' --include='*.hpp' || true)
}

for layer in $layers; do check "src/$layer" "${allowed[$layer]}"; done
check python "common kpath analysis figure bandplot session"

# Qt belongs to the desktop shell alone.
while IFS= read -r hit; do
  echo "$hit (Qt outside src/app)"
  status=1
done < <(grep -rnE '^#include <Q[A-Za-z]*>' src python --include='*.cpp' --include='*.hpp' | grep -v '^src/app/' || true)

exit $status
