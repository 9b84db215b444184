#!/usr/bin/env bash
# tools/run-demo (./dev run) in a scratch copy of the checkout: with a display
# (a private Xvfb) and headless, its TORMELD.INI lands in out/run/ and nothing
# new appears at the top of the checkout.
#   run_demo_test.sh SOURCE_DIR BUILD_DIR
set -u
source_dir=$1 build_dir=$2
work=$(mktemp -d)
xvfb=
cleanup() {
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL ($1): $2" >&2; failed=1; }
# check RUN TOP...: the settings are in out/run/ and the checkout's top holds TOP alone.
check() {
  local run=$1 top
  shift
  [[ -f $work/out/run/TORMELD.INI ]] || fail "$run" "no out/run/TORMELD.INI"
  top=$(ls -A "$work" | tr '\n' ' ')
  [[ $top == "$* " ]] || fail "$run" "the checkout's top holds: $top"
}

mkdir -p "$work/tools"
cp "$source_dir/tools/run-demo" "$work/tools/"

# Headless: shots under out/shots, settings under out/run.
env -u DISPLAY -u WAYLAND_DISPLAY TORMELD_BUILD_DIR="$build_dir" "$work/tools/run-demo" >"$work/.out" 2>&1 ||
  { cat "$work/.out"; echo "FAIL: headless run" >&2; exit 1; }
check headless .out out tools
[[ -s $work/out/shots/frame-430.png ]] || fail headless "no out/shots/frame-430.png"

if command -v Xvfb >/dev/null; then
  rm -rf "$work/out"
  mkfifo "$work/.displayfd"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/.displayfd" 2>/dev/null &
  xvfb=$!
  if read -r -t 10 number <"$work/.displayfd"; then
    # A first run, ended by a scripted quit while it waits for a key.
    echo "t4000 quit" >"$work/.answer"
    DISPLAY=:$number SDL_AUDIODRIVER=dummy TORMELD_BUILD_DIR="$build_dir" timeout 60 \
      "$work/tools/run-demo" --script "$work/.answer" >"$work/.out" 2>&1 || { cat "$work/.out"; failed=1; }
    rm -f "$work/.displayfd"
    check window .answer .out out tools
  else
    echo "Xvfb did not start: the window run is not checked" >&2
  fi
fi
exit $failed
