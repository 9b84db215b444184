#!/usr/bin/env bash
# Makes the README's pictures with tormeld-sim: ./docs/shots/make-shots.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sim=$(cd "${1:-$here/../../build}" && pwd)/tormeld-sim
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

settings() {  # settings KEY VALUE...: the default file with some keys changed
  local -A value=([Graph type]=1 [Scale]=1 [Auxvol]=100 [Micvol]=100 [Window]=1 [Barcolor]=0
    [Peekcolor]=9 [Gridcolor]=1 [Label color]=9 [Disco lights ON/OFF]=0 [Flash type]=0
    [Grid depth]=10 [Grid type]=1 [Spectrum range]=1)
  while [ $# -gt 1 ]; do value[$1]=$2; shift 2; done
  for key in "Graph type" Scale Auxvol Micvol Window Barcolor Peekcolor Gridcolor "Label color" \
    "Disco lights ON/OFF" "Flash type" "Grid depth" "Grid type" "Spectrum range"; do
    echo "$key: ${value[$key]}"
  done >"$work/TORMELD.INI"
}

names=(normal voice-analyzer bass-center-treble center inverse raw-sinus 3d-grid)
for mode in 1 2 3 4 5 6 7; do
  settings "Graph type" $mode
  "$sim" --dir "$work" --mic demo --frames 120 --shot "120:$here/mode-$mode-${names[$((mode - 1))]}.png" </dev/null
done

settings
printf 'f60 key F1\n' >"$work/help.txt"
"$sim" --dir "$work" --frames 80 --script "$work/help.txt" --shot "80:$here/help-panel.png" </dev/null

settings "Graph type" 2
printf 'f80 click left 190 70\nt6000 key Right\nt6010 key CtrlRight\nt6020 key CtrlRight\nt6100 shot %s\nt6200 key Esc\n' \
  "$here/frozen-cursor.png" >"$work/freeze.txt"
"$sim" --dir "$work" --frames 100 --script "$work/freeze.txt" </dev/null

settings "Graph type" 7 "Grid depth" 20
printf 'f80 click left 190 70\nt6100 shot %s\nt6200 key Esc\n' "$here/grid-panel.png" >"$work/grid.txt"
"$sim" --dir "$work" --frames 100 --script "$work/grid.txt" </dev/null

settings
printf 'f60 click right 320 240\n' >"$work/hide.txt"
"$sim" --dir "$work" --frames 100 --script "$work/hide.txt" --shot "100:$here/menu-hidden.png" </dev/null

# A still from a rendered video: the 3D grid plot, 20 s into the demo piece.
settings "Graph type" 7
"$sim" --dir "$work" --mic demo --frames 900 --video "$work/demo.mp4" </dev/null
ffmpeg -v error -ss 20 -i "$work/demo.mp4" -frames:v 1 -y "$here/video-still.png"
ls "$here"/*.png
