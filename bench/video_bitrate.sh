#!/usr/bin/env bash
# Bit rate and picture error of tormeld-sim's .mp4 for each display mode, at
# scale 2 and fitted to 1920x1080, for several x264 settings. For each mode and
# size the run is rendered once losslessly (4:2:0, --video-quality 0); each
# setting then encodes those same frames with the ffmpeg tool's libx264 and is
# compared with them: mean PSNR of Y and the largest error of any sample (Y,
# and U or V) in any frame, where one-pixel lines show first.
#   bench/video_bitrate.sh [BUILD_DIR [SECONDS [SETTING...]]]
# SETTING is PRESET:CRF[:TUNE] (default: the list below). Prints one Markdown
# row per mode, size and setting; JOBS (default 3) modes run side by side.
# OWN=1 adds a row for tormeld-sim's own default .mp4 of the same run (its
# video stream only: the sizes are the picture's bits).
set -euo pipefail
cd "$(dirname "$0")/.."
sim=$PWD/${1:-build}/tormeld-sim
seconds=${2:-20}
shift 2 || shift $# || true
settings=(superfast:20 superfast:24 veryfast:20 veryfast:24 veryfast:24:animation faster:24)
[ $# -gt 0 ] && settings=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
SETTINGS="${settings[*]}"
export sim work seconds SETTINGS

# The built-in demo piece as a 44.1 kHz stereo file.
frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", s * 22050 / 512 }')
"$sim" --mic demo --frames "$frames" --dir "$work" --video "$work/demo.mkv" --video-audio original </dev/null >/dev/null
ffmpeg -v error -i "$work/demo.mkv" -map 0:a -ar 44100 -ac 2 "$work/song.wav"

measure() {  # MODE SIZE SETTING FILE DIR DURATION: one row
  local out=$4 dir=$5 psnr ymax cmax
  psnr=$(ffmpeg -hide_banner -i "$out" -i "$dir/ref.mp4" -filter_complex \
    "[0:v]split[a][c];[1:v]split[b][d];[a][b]psnr[p];[c][d]blend=all_mode=difference,signalstats,metadata=print:file=$dir/stats.txt[s]" \
    -map "[p]" -f null - -map "[s]" -f null - 2>&1 | sed -n 's/.* y:\([0-9.inf]*\) .*/\1/p' | tail -1)
  ymax=$(sed -n 's/.*signalstats.YMAX=//p' "$dir/stats.txt" | sort -n | tail -1)
  cmax=$(sed -n 's/.*signalstats.[UV]MAX=//p' "$dir/stats.txt" | sort -n | tail -1)
  awk -v m="$1" -v s="$2" -v set="$3" -v b="$(stat -c %s "$out")" -v d="$6" -v p="$psnr" -v y="$ymax" -v c="$cmax" \
    'BEGIN { printf "| %s | %s | %s | %.2f | %.1f | %d | %d |\n", m, s, set, b * 8 / d / 1e6, p, y, c }'
}
export -f measure

one() {  # MODE SIZE-OPTION SIZE-VALUE
  local mode=$1 option=$2 value=$3
  local dir=$work/$mode-${value/x/_}
  mkdir -p "$dir"
  "$sim" --mic "$work/song.wav" --dir "$dir" --mode "$mode" "$option" "$value" --video "$dir/ref.mp4" \
    --video-quality 0 --video-audio none </dev/null >/dev/null
  local duration
  duration=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$dir/ref.mp4")
  for setting in $SETTINGS; do
    IFS=: read -r preset crf tune <<<"$setting"
    local out=$dir/$preset-$crf-${tune:-none}.mp4
    ffmpeg -v error -y -i "$dir/ref.mp4" -c:v libx264 -preset "$preset" -crf "$crf" ${tune:+-tune "$tune"} \
      -pix_fmt yuv420p "$out"
    measure "$mode" "$value" "$setting" "$out" "$dir" "$duration"
  done
  if [ -n "${OWN:-}" ]; then  # the program's own defaults, on the same frames
    "$sim" --mic "$work/song.wav" --dir "$dir" --mode "$mode" "$option" "$value" --video "$dir/own.mp4" \
      --video-audio none </dev/null >/dev/null
    measure "$mode" "$value" "tormeld-sim default" "$dir/own.mp4" "$dir" "$duration"
  fi
  rm -rf "$dir"
}
export -f one

echo "| mode | size | preset:crf[:tune] | Mbit/s | PSNR Y dB | max err Y | max err U,V |"
echo "|---|---|---|---|---|---|---|"
for size in "--video-scale 2" "--video-fit 1920x1080"; do
  for mode in 1 2 3 4 5 6 7; do echo "$mode $size"; done
done | xargs -P "${JOBS:-3}" -L 1 bash -c 'one "$@"' one | sort -t'|' -k3,3 -k2,2n -s
