#!/usr/bin/env bash
# Draws the demo's small pictures with hard edges: a picture whose background is made
# transparent by a key colour (its bottom-left pixel) must not blend its shapes into that colour,
# or a halo of half-tones stays around them. Needs ImageMagick:  bash examples/demo/make_art.sh
#   etoile.png   the star (64 x 64 on white)
#   curseur.png  the slider's thumb (16 x 24 on magenta)
#   piste.png    the slider's track (200 x 10 on magenta)
#   boutons.png  the picture-strip button: three 30 x 30 states side by side (on white)
set -euo pipefail
cd "$(dirname "$0")"
star=$(python3 -c '
import math
pts = []
for i in range(10):
    r = 30 if i % 2 == 0 else 12
    a = math.radians(-90 + 36 * i)
    pts.append(f"{32 + r * math.cos(a):.0f},{32 + r * math.sin(a):.0f}")
print(" ".join(pts))')
png=(-define png:color-type=3 -define png:exclude-chunks=date,time)
convert -size 64x64 xc:white +antialias -fill '#E0A000' -stroke '#805000' -strokewidth 1 \
  -draw "polygon $star" "${png[@]}" etoile.png
convert -size 16x24 xc:magenta +antialias -fill '#2050C0' -stroke none \
  -draw 'roundrectangle 0,0 15,23 5,5' -fill white -draw 'rectangle 6,5 9,18' "${png[@]}" curseur.png
convert -size 200x10 xc:magenta +antialias -fill '#606060' -stroke none \
  -draw 'roundrectangle 0,1 199,8 3,3' -fill '#404040' -draw 'rectangle 4,4 195,5' "${png[@]}" piste.png
convert -size 90x30 xc:white +antialias -stroke none \
  -fill '#2060C0' -draw 'circle 15,15 15,3' \
  -fill '#40A040' -draw 'circle 45,15 45,3' \
  -fill '#C04020' -draw 'circle 75,15 75,4' "${png[@]}" boutons.png
