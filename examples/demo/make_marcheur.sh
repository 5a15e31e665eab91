#!/usr/bin/env bash
# Draws the walking figure of the "Dessin animé" page (4 frames of 40 x 60 side by side, on the
# magenta that the bottom-left pixel makes transparent) and makes the cartoon file of it:
#   bash examples/demo/make_marcheur.sh [LUDORA_TOOL]      (default: build/bin/ludora-tool)
set -euo pipefail
cd "$(dirname "$0")"
tool=${1:-../../build/bin/ludora-tool}
draw=()
# Offsets of the front and back feet in the four poses of a step (the arms swing against them).
front=(14 4 -14 -4)
back=(-14 -4 14 4)
for i in 0 1 2 3; do
  cx=$((i * 40 + 20))
  f=${front[$i]} b=${back[$i]}
  draw+=(-stroke '#202020' -strokewidth 4 -draw "line $cx,36 $((cx + b)),57"
         -stroke '#1f3c88' -draw "line $cx,36 $((cx + f)),57"
         -stroke '#202020' -strokewidth 3 -draw "line $cx,20 $((cx - f * 3 / 4)),33"
         -stroke none -fill '#c0392b' -draw "rectangle $((cx - 5)),17 $((cx + 5)),37"
         -stroke '#202020' -strokewidth 3 -draw "line $cx,20 $((cx - b * 3 / 4)),33"
         -stroke none -fill '#f1c27d' -draw "circle $cx,10 $((cx + 7)),10"
         -fill '#202020' -draw "rectangle $((cx - 7)),2 $((cx + 7)),5")
done
convert -size 160x60 xc:'#ff00ff' +antialias "${draw[@]}" PNG24:marcheur.png
"$tool" cartoon marcheur.png 4 marcheur.car
rm marcheur.png
