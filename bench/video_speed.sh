#!/usr/bin/env bash
# Render speed of tormeld-sim --video: each container at 1x, 2x and fitted to
# 1920x1080, on one core and on four, from a one-minute 44.1 kHz stereo song.
#   bench/video_speed.sh [BUILD_DIR [EXT...]]   (default build; mp4 webm mkv)
# Prints one Markdown table row per run: speed as a multiple of real time and
# megabytes per minute of video.
set -euo pipefail
cd "$(dirname "$0")/.."
sim=$PWD/${1:-build}/tormeld-sim
shift || true
containers=(mp4 webm mkv)
[ $# -gt 0 ] && containers=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The built-in demo piece, one minute of it, as a 44.1 kHz stereo file.
"$sim" --mic demo --frames 2584 --dir "$work" --video "$work/demo.mkv" --video-audio original </dev/null >/dev/null
ffmpeg -v error -i "$work/demo.mkv" -map 0:a -ar 44100 -ac 2 "$work/song.wav"
seconds=$(ffprobe -v error -show_entries format=duration -of default=nw=1:nk=1 "$work/song.wav")

echo "| container | size | cores | seconds | x real time | MB per minute |"
echo "|---|---|---|---|---|---|"
for ext in "${containers[@]}"; do
  for size in "--video-scale 1" "--video-scale 2" "--video-fit 1920x1080"; do
    for cores in 0 0-3; do
      out=$work/out.$ext
      rm -f "$out"
      # shellcheck disable=SC2086
      elapsed=$( { /usr/bin/time -f %e taskset -c "$cores" "$sim" --mic "$work/song.wav" --dir "$work" \
        --video "$out" $size </dev/null >/dev/null; } 2>&1 | tail -1)
      bytes=$(stat -c %s "$out")
      n=$([ "$cores" = 0 ] && echo 1 || echo 4)
      awk -v e="$ext" -v s="${size#--video-}" -v n="$n" -v t="$elapsed" -v d="$seconds" -v b="$bytes" \
        'BEGIN { printf "| .%s | %s | %d | %.1f | %.1f | %.1f |\n", e, s, n, t, d / t, b / 1e6 / (d / 60) }'
    done
  done
done
