#!/usr/bin/env bash
# Runs the real tormeld in a private X server (Xvfb) hearing a private
# PulseAudio whose null sink plays a steady 1000 Hz tone, and drives it with
# xdotool. Everything started here is stopped on exit; no client started here
# reaches an audio server of the user's or starts one.
#
#   live_run.sh SCENARIO WORKDIR TORMELD
#
# SCENARIO: escape | sigterm | aux | resize | terminal | no-server | device-lost |
#           close | close-wm | first-run | pick-mic | pick-aux | fullscreen |
#           fullscreen-wm | pipewire | pipewire-stuck | pipewire-restart |
#           settings-folders | twins | apps | apps-pipewire | odd-name | sdl
# WORKDIR:  an empty scratch directory; tormeld runs there and the results land
#           there: report (key=value lines), *.png screenshots and *.rgb raw
#           640x480 RGB dumps of them, tormeld.out / tormeld.err.
# Exit: 0 when the scenario ran (the caller checks the report), 77 when Xvfb
# or PulseAudio cannot run here (skip), anything else: the plumbing failed.
set -u

scenario=$1 work=$2 tormeld=$3
x_close=$(dirname "$tormeld")/tests/x_close
report=$work/report
: >"$report"
pids=()
fail() { echo "live_run: $*" >&2; exit 3; }
skip() { echo "live_run: skipped: $*" >&2; exit 77; }
note() { echo "$1=$2" >>"$report"; }

cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    pkill -P "${pids[i]}" 2>/dev/null
    kill "${pids[i]}" 2>/dev/null
  done
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    timeout 5 tail --pid="${pids[i]}" -f /dev/null 2>/dev/null || kill -9 "${pids[i]}" 2>/dev/null
  done
  [[ -n ${XDG_RUNTIME_DIR:-} && $XDG_RUNTIME_DIR == "$work"/* ]] && rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT
trap 'exit 4' INT TERM

for tool in Xvfb xdotool import timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
convert=/usr/bin/convert
[[ -x $convert ]] || skip "ImageMagick convert is not installed"

# --- X server on a display number of its own choosing -------------------------
# start_x [WxH]: the screen is 1024x768 unless given (the window opens at the
# largest whole scale that fits nine tenths of it).
start_x() {
  local size=${1:-1024x768} fifo=$work/.displayfd
  mkfifo "$fifo" || fail "mkfifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>"$work/xvfb.log" &
  pids+=($!)
  local number
  if ! read -r -t 10 number <"$fifo"; then skip "Xvfb did not start"; fi
  rm -f "$fifo"
  export DISPLAY=:$number
  local tries=0
  until timeout 2 xdotool getmouselocation >/dev/null 2>&1; do
    ((++tries > 50)) && skip "Xvfb does not answer"
    sleep 0.1
  done
}

# --- private PulseAudio with a null sink playing a 1000 Hz tone ----------------
# pulse_with_sinks NAME=DESCRIPTION...: a private PulseAudio with those null
# sinks, once it answers.
pulse_with_sinks() {
  command -v pulseaudio >/dev/null && command -v pactl >/dev/null || skip "PulseAudio is not installed"
  local sink loads=()
  for sink in "$@"; do
    loads+=(--load="module-null-sink sink_name=${sink%%=*} sink_properties=device.description=${sink#*=}")
  done
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --load=module-native-protocol-unix "${loads[@]}" \
    --log-target="file:$XDG_RUNTIME_DIR/pulse.log" >/dev/null 2>&1 &
  pulse_pid=$!
  pids+=($pulse_pid)
  local tries=0
  until timeout 2 pactl info >/dev/null 2>&1; do
    ((++tries > 100)) && skip "PulseAudio did not start"
    sleep 0.05
  done
}

# start_pulse [aux|other]: by default the tone plays into the default sink
# "test" and the default source is that sink's monitor (the microphone hears
# the tone). With aux the default source is the monitor of a second, silent
# sink, so the tone reaches tormeld only through the default output's monitor.
start_pulse() {
  tone_player=server
  pulse_with_sinks test=Speakers quiet=Quiet other=Other
  route_tone "${1:-mic}"
}

# start_pulse_twins: two null sinks described alike ("Twin"), the second of
# them the default output and the only one the tone plays into; the default
# source is the monitor of the silent sink "quiet". A third sink's description
# is a terminal's title sequence (ESC ] 0 ; owned BEL).
start_pulse_twins() {
  pulse_with_sinks quiet=Quiet twin_a=Twin twin_b=Twin hostile=$'\e]0;owned\a'
  set_default sink twin_b
  set_default source quiet.monitor
  timeout 5 pactl load-module module-sine sink=twin_b frequency=1000 >/dev/null ||
    fail "PulseAudio did not load module-sine"
}

# route_tone [mic|aux|other]: mic: the tone plays into the default sink "test"
# and the default source is its monitor; aux: the default source is the
# monitor of the silent sink "quiet"; other: the tone plays into the sink
# "other", which is neither the default sink nor the default source's.
# PulseAudio makes the tone itself (module-sine, half of full scale), so a
# loaded machine cannot starve it; pipewire-pulse has no such module, and
# there a client streams the same tone.
route_tone() {
  local mode=${1:-mic} sink=test
  set_default sink test
  if [[ $mode == mic ]]; then
    set_default source test.monitor
  else
    set_default source quiet.monitor
  fi
  [[ $mode == other ]] && sink=other
  [[ $mode == none ]] && return
  if [[ $tone_player == server ]]; then
    timeout 5 pactl load-module module-sine sink=$sink frequency=1000 >/dev/null ||
      fail "PulseAudio did not load module-sine"
    return
  fi
  (sox -n -r 22050 -c 1 -b 16 -e signed -t raw - synth 600 sine 1000 vol 0.5 |
    pacat --device=$sink --raw --format=s16le --rate=22050 --channels=1 --latency-msec=250) 2>/dev/null &
  player_pid=$!
  pids+=($player_pid)
}

# set_default sink|source NAME, until the server reports it (PipeWire's
# session manager applies a new default a moment later).
set_default() {
  local tries=0
  # Until WirePlumber has come up, PipeWire answers "Not supported".
  until timeout 5 pactl "set-default-$1" "$2" 2>/dev/null &&
    [[ $(timeout 2 pactl "get-default-$1" 2>/dev/null) == "$2" ]]; do
    ((++tries > 100)) && fail "the audio server did not take $2 as its default $1"
    sleep 0.1
  done
}

# A window manager (openbox), once it has announced itself on the root window.
# A loaded Xvfb can turn its connection away too: it is started again, twice
# at most.
start_wm() {
  command -v openbox >/dev/null || skip "openbox is not installed"
  local tries=0 restarts=0 wm_pid
  while :; do
    openbox --sm-disable >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
    pids+=($wm_pid)
    until timeout 2 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
      kill -0 "$wm_pid" 2>/dev/null || break
      ((++tries > 300)) && fail "openbox did not start"
      sleep 0.05
    done
    kill -0 "$wm_pid" 2>/dev/null && return
    ((restarts++ < 2)) || fail "openbox ended before it started: $(tail -n 1 "$work/openbox.log")"
    note wm_restarts "$restarts"
  done
}

# Sends the window a close as a window manager does (WM_DELETE_WINDOW), or with
# a window manager running asks it to close the window (_NET_CLOSE_WINDOW).
close_window() {
  [[ -x $x_close ]] || fail "no x_close beside tormeld"
  timeout 5 "$x_close" "$@" "$wid" || fail "x_close failed"
}

# --- private PipeWire session: D-Bus, PipeWire, WirePlumber, pipewire-pulse ---
# start_pipewire [mic|aux]: the same two null sinks and the tone as start_pulse,
# through PipeWire's PulseAudio server.
start_pipewire() {
  local tool
  for tool in dbus-daemon pipewire wireplumber pipewire-pulse pactl pacat sox; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
  done
  tone_player=client
  if [[ -z ${dbus_pid:-} ]]; then
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
    dbus-daemon --session --address="$DBUS_SESSION_BUS_ADDRESS" --nofork --nopidfile >"$work/dbus.log" 2>&1 &
    dbus_pid=$!
    pids+=($dbus_pid)
    # WirePlumber gives up at once when the bus is not there yet.
    local waited=0
    until [[ -S $XDG_RUNTIME_DIR/bus ]]; do
      ((++waited > 100)) && skip "D-Bus did not start"
      sleep 0.05
    done
  fi
  setsid pipewire >"$work/pipewire.log" 2>&1 &
  pw_pid=$!
  pids+=($pw_pid)
  # WirePlumber and pipewire-pulse give up at once when PipeWire is not there yet.
  local waited=0
  until [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]]; do
    ((++waited > 100)) && skip "PipeWire did not start"
    sleep 0.05
  done
  setsid wireplumber >"$work/wireplumber.log" 2>&1 &
  wp_pid=$!
  setsid pipewire-pulse >"$work/pipewire-pulse.log" 2>&1 &
  pp_pid=$!
  pids+=($wp_pid $pp_pid)
  local tries=0
  until timeout 2 pactl info >/dev/null 2>&1; do
    ((++tries > 100)) && skip "PipeWire did not start"
    sleep 0.1
  done
  timeout 5 pactl load-module module-null-sink sink_name=test sink_properties=device.description=Speakers >/dev/null
  timeout 5 pactl load-module module-null-sink sink_name=quiet sink_properties=device.description=Quiet >/dev/null
  tries=0
  until timeout 2 pactl list short sources 2>/dev/null | grep -q quiet.monitor; do
    ((++tries > 100)) && fail "PipeWire made no null sinks"
    sleep 0.1
  done
  route_tone "${1:-mic}"
}

stop_pipewire() {
  pkill -P "$player_pid" 2>/dev/null
  kill "$player_pid" "$pp_pid" "$wp_pid" "$pw_pid" 2>/dev/null
  local pid
  for pid in "$pp_pid" "$wp_pid" "$pw_pid"; do timeout 5 tail --pid="$pid" -f /dev/null; done
  rm -f "$XDG_RUNTIME_DIR/pipewire-0" "$XDG_RUNTIME_DIR/pipewire-0-manager"
}

stop_pulse() {
  kill "$pulse_pid" 2>/dev/null
  timeout 5 tail --pid="$pulse_pid" -f /dev/null
}

# The fourteen default lines, so that start-up does not wait for a key.
write_settings() {
  printf '%s\n' "Graph type: 1" "Scale: 1" "Auxvol: 100" "Micvol: 100" "Window: 1" "Barcolor: 0" \
    "Peekcolor: 9" "Gridcolor: 1" "Label color: 9" "Disco lights ON/OFF: 0" "Flash type: 0" \
    "Grid depth: 10" "Grid type: 1" "Spectrum range: 1" >"$work/TORMELD.INI"
}

# tormeld itself is the background job (signals go to it alone); a watchdog
# ends it should this script be killed before its trap runs.
start_tormeld() {
  tormeld_start=(start_tormeld "$@")
  (cd "${tormeld_cwd:-$work}" && exec "$tormeld" "$@" </dev/null >"$work/tormeld.out" 2>"$work/tormeld.err") &
  tormeld_pid=$!
  (sleep 150; kill -KILL "$tormeld_pid") >/dev/null 2>&1 &
  pids+=($! $tormeld_pid)
}

# tormeld on a terminal of its own (script's pseudo-terminal, whose output,
# tormeld's standard error included, lands in tormeld.out), fed from the fifo
# .keys through file descriptor 7.
start_on_terminal() {
  tormeld_start=(start_on_terminal)
  exec 7>&-
  rm -f "$work/.keys"
  mkfifo "$work/.keys" || fail "mkfifo"
  (cd "$work" && exec script -qefc "$tormeld" /dev/null <"$work/.keys" >"$work/tormeld.out" 2>"$work/tormeld.err") &
  tormeld_pid=$!
  exec 7>"$work/.keys"  # held open so that script keeps reading
  pids+=($tormeld_pid)
}

# Starts tormeld (with ARGS), finds its window and waits for its frames.
start_analyser() {
  start_tormeld "$@"
  find_window
  wait_for_frames running || fail "no frames arrived ($(grep '^status=' "$report"))"
}

# A loaded Xvfb can turn a new connection away; tormeld then refuses to run
# without a window ("x11 not available") and is started again, twice at most.
find_window() {
  local give_up=$((SECONDS + 40)) restarts=0
  until wid=$(timeout 10 xdotool search --name '^TORMELD$' 2>/dev/null | head -n 1) && [[ -n $wid ]]; do
    ((SECONDS > give_up)) && fail "the TORMELD window did not appear"
    if ! kill -0 "$tormeld_pid" 2>/dev/null; then
      grep -qs 'x11 not available' "$work/tormeld.err" "$work/tormeld.out" && ((restarts++ < 2)) ||
        fail "tormeld ended before its window appeared: $(head -c 300 "$work/tormeld.err" "$work/tormeld.out")"
      note x11_restarts "$restarts"
      "${tormeld_start[@]}"
    fi
    sleep 0.25
  done
  note window "$wid"
  note geometry "$(window_size)"
}

# The names of tormeld's threads, without their numbers, sorted, in the report
# as threads (which capture runs: the sound server's client or SDL's audio).
note_threads() {
  note threads "$(cat /proc/"$tormeld_pid"/task/*/comm 2>/dev/null | tr -d '0-9' | sort -u | tr '\n' ' ')"
}

# shot NAME: the window's picture as NAME.png and as raw RGB NAME.rgb; its
# size goes into the report as NAME_size.
shot() {
  timeout 10 import -window "$wid" "$work/$1.png" 2>/dev/null || return 1
  timeout 10 "$convert" "$work/$1.png" -depth 8 "rgb:$work/$1.rgb" 2>/dev/null || return 1
  sed -i "/^$1_size=/d" "$report"
  note "$1_size" "$("$convert" "$work/$1.png" -format '%wx%h' info:)"
}

window_size() { xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p'; }

# Waits until the window has the size WxH (at most 5 s).
wait_for_size() {
  local tries=0
  until [[ $(window_size) == "$1" ]]; do
    ((tries++ > 50)) && return 1
    sleep 0.1
  done
}

# The analyser runs once the title picture has gone (3 s and its fades) and
# two shots in a row differ (fresh frames, not a still picture).
wait_for_frames() {
  local name=$1 tries=0 previous="" sum
  sleep 5
  while ((tries++ < 60)); do
    alive || return 1
    shot "$name" || { sleep 0.25; continue; }
    sum=$(md5sum <"$work/$name.rgb")
    [[ -n $previous && $sum != "$previous" ]] && return 0
    previous=$sum
    sleep 0.25
  done
  return 1
}

# Whether tormeld still runs; when it has ended, its status goes into the report.
alive() {
  kill -0 "$tormeld_pid" 2>/dev/null && return 0
  grep -q '^exited=' "$report" || wait_for_exit 1
  return 1
}

# The top 80 rows (the menu bar) of a shot.
menu_rows() { "$convert" "$work/$1.png" -crop 640x80+0+0 -depth 8 rgb:- 2>/dev/null | md5sum; }

# Shoots NAME until its menu rows differ from those of shot BEFORE (at most 5 s).
wait_for_menu_change() {
  local before tries=0
  before=$(menu_rows "$1")
  while ((tries++ < 20)); do
    sleep 0.25
    alive || return 1
    shot "$2" && [[ $(menu_rows "$2") != "$before" ]] && return 0
  done
  return 1
}

wait_for_exit() {
  local status
  timeout "$1" tail --pid="$tormeld_pid" -f /dev/null
  if kill -0 "$tormeld_pid" 2>/dev/null; then
    note exited 0
    return
  fi
  wait "$tormeld_pid"
  status=$?
  note exited 1
  note status "$status"
}

# A window on the private X server or none at all: SDL must not fall back to
# an invisible driver when the server turns a connection away.
export SDL_VIDEODRIVER=x11
source "$(dirname "$0")/../../tools/private-audio-env" || fail "no tools/private-audio-env"
private_audio_env "$work" || fail "cannot set up $work for private audio servers"

# The mean brightness of a region WxH+X+Y of shot NAME.
mean() { "$convert" "$work/$1.png" -crop "$2" +repage -format '%[fx:mean]' info: 2>/dev/null; }

# Whether shot NAME shows the 1000 Hz bar (bar 8) well above bar 2; the shot
# is the 640 x 480 screen at SCALE (default 1) from its top left corner.
has_tone() {
  local k=${2:-1}
  awk -v tone="$(mean "$1" $((20 * k))x$((200 * k))+$((330 * k))+$((200 * k)))" \
    -v base="$(mean "$1" $((20 * k))x$((200 * k))+$((60 * k))+$((200 * k)))" \
    'BEGIN { exit !(tone > 2 * base) }'
}

# Whether shot NAME shows the tone alone: its bar and, as the tests judge it,
# fewer than 40 lit rows in the centre column of each bar far from 1000 Hz
# (bars 1-4 and 11-14; bar b spans columns 5 + 45 (b - 1) and the 40 after).
tone_settled() {
  local k=${2:-1} bar lit background
  has_tone "$1" "$k" || return 1
  background=$("$convert" "$work/$1.png" -format "%[pixel:p{$((2 * k)),$((300 * k))}]" info: 2>/dev/null) || return 1
  for bar in 1 2 3 4 11 12 13 14; do
    lit=$("$convert" "$work/$1.png" -crop "1x$((360 * k))+$(((25 + 45 * (bar - 1)) * k))+$((90 * k))" +repage \
      -fill black -opaque "$background" -fill white +opaque black -colorspace gray \
      -format "%[fx:round(mean * h / $k)]" info: 2>/dev/null) || return 1
    ((lit < 40)) || return 1
  done
}

# wait_for_tone NAME [SCALE]: shoots NAME until it shows the tone (at most
# 15 s): capture can take a while to deliver while the frames already run in
# silence. The shot is taken again a second later, when the bars have settled
# after the onset, and again (for at most 4 s more) while a splash shows: a
# capture stall on a loaded machine is silence in the tone for a moment.
wait_for_tone() {
  local tries=0 settle=0
  while ((tries++ < 60)); do
    alive || return 1
    if shot "$1" && has_tone "$1" "${2:-1}"; then
      sleep 1
      while shot "$1" && ! tone_settled "$1" "${2:-1}" && ((settle++ < 8)); do sleep 0.5; done
      return 0
    fi
    sleep 0.25
  done
  return 1
}

# Whether shot NAME shows a short message on the text page: ink in its first
# row, black above it and below its fifth row (a fading picture is not).
# The text page: its first row lit, the rows below it black, and the window's
# prompt under the page (rows 448 to 463) while the program waits for a key.
shows_text() {
  [[ $(mean "$1" 640x40+0+0) == 0 && $(mean "$1" 640x320+0+120) == 0 && $(mean "$1" 640x16+0+40) != 0 &&
    $(mean "$1" 640x16+0+448) != 0 ]]
}

# Shoots NAME until it shows the text page (at most 15 s).
wait_for_text() {
  local tries=0
  while ((tries++ < 60)); do
    alive || return 1
    shot "$1" && shows_text "$1" && return 0
    sleep 0.25
  done
  return 1
}


# play_app NAME FREQUENCY: an application called NAME (its binary is pacat)
# playing a tone into the default sink; its pid in app_pid.
play_app() {
  (sox -n -r 22050 -c 1 -b 16 -e signed -t raw - synth 600 sine "$2" vol 0.5 |
    exec pacat --raw --format=s16le --rate=22050 --channels=1 --latency-msec=100 \
      --property=application.name="$1" --stream-name="$1") 2>/dev/null &
  app_pid=$!
  pids+=($app_pid)
}

# Waits until the server lists an application stream called NAME (at most 5 s).
wait_for_app() {
  local tries=0
  until timeout 2 pactl list sink-inputs 2>/dev/null | grep -q "application.name = \"$1\""; do
    ((++tries > 50)) && fail "no stream of $1 appeared"
    sleep 0.1
  done
}

stop_app() {
  pkill -P "$1" 2>/dev/null
  kill "$1" 2>/dev/null
  timeout 5 tail --pid="$1" -f /dev/null
}

case $scenario in
  aux)
    start_x
    start_pulse aux
    write_settings
    start_analyser
    wait_for_tone bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  resize)
    start_x 1600x1200
    start_pulse
    write_settings
    start_analyser
    wait_for_tone doubled 2
    xdotool windowmove "$wid" 0 0 windowsize "$wid" 1400 1000
    wait_for_size 1400x1000 || fail "the window did not take the new size"
    sleep 1
    shot resized
    # Screen pixel (320, 300) lies at window pixel (60 + 640, 20 + 600) at 2x.
    xdotool mousemove --window "$wid" 700 620 click 3
    wait_for_menu_change resized resized_hidden
    sleep 0.5
    shot resized_hidden
    # Made smaller than the screen, the window grows back to 640 x 480.
    xdotool windowsize "$wid" 320 240
    sleep 0.5
    wait_for_size 640x480 || note shrunk_to "$(window_size)"
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  terminal)
    start_x
    start_pulse
    write_settings
    command -v script >/dev/null || skip "script is not installed"
    start_on_terminal
    find_window
    wait_for_frames running || fail "no frames arrived"
    printf '\033' >&7
    wait_for_exit 20
    exec 7>&-
    ;;
  escape | sigterm)
    start_x
    start_pulse
    write_settings
    start_analyser
    wait_for_tone bars
    note_threads
    if [[ $scenario == escape ]]; then
      xdotool mousemove --window "$wid" 320 300 click 3
      wait_for_menu_change bars menu_hidden
      sleep 0.5
      shot menu_hidden
      xdotool key --window "$wid" Escape
    else
      kill -TERM "$tormeld_pid"
    fi
    wait_for_exit 20
    ;;
  twins)
    start_x
    start_pulse_twins
    timeout 10 "$tormeld" --list-devices >"$work/devices.txt" 2>"$work/devices.err"
    note list_status $?
    write_settings
    start_analyser
    wait_for_tone bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  cover)
    # Paused, the program draws nothing more: what shows where another window
    # lay is the window's own redraw.
    command -v display >/dev/null || skip "ImageMagick's display is not installed"
    start_x
    start_pulse
    write_settings
    start_analyser
    wait_for_tone bars
    xdotool key --window "$wid" space
    sleep 1
    shot paused
    read -r x y < <(xdotool getwindowgeometry "$wid" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p')
    "$convert" -size 400x300 xc:white "$work/cover.png"
    display -geometry "+$((x + 100))+$((y + 40))" "$work/cover.png" &
    cover=$!
    sleep 1.5
    shot covered
    kill "$cover"
    wait "$cover" 2>/dev/null
    sleep 1
    shot uncovered
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  no-server)
    start_x
    export SDL_AUDIODRIVER=pulseaudio
    write_settings
    start_tormeld
    find_window
    # After the closing picture the message stays on the screen until answered.
    wait_for_text message || fail "no text appeared ($(grep '^status=' "$report"))"
    sleep 1
    shot message
    kill -0 "$tormeld_pid" 2>/dev/null && note waiting 1
    xdotool mousemove --window "$wid" 300 300 click 1
    wait_for_exit 20
    ;;
  device-lost)
    start_x
    start_pulse
    write_settings
    start_analyser
    wait_for_tone before
    stop_pulse
    # Silence starts a second after the last buffer.
    sleep 2.5
    shot lost_1
    # Frames go on in silence: the menu's mode items answer (Inverse, then Raw Sinus).
    xdotool mousemove --window "$wid" 60 40 click 1
    sleep 1
    shot lost_inverse
    sleep 2
    xdotool mousemove --window "$wid" 190 22 click 1
    sleep 1
    shot lost_raw
    xdotool mousemove --window "$wid" 60 20 click 1
    kill -0 "$tormeld_pid" 2>/dev/null && note alive_after_loss 1
    start_pulse
    # Capture comes back about a second after the server, its first block up to
    # 1.6 s later; give a loaded machine time before looking.
    wait_for_frames resumed || note resumed 0
    wait_for_tone back_1
    sleep 0.5
    shot back_2
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  close | close-wm)
    start_x
    [[ $scenario == close-wm ]] && start_wm
    start_pulse
    write_settings
    start_analyser
    wait_for_tone bars
    if [[ $scenario == close-wm ]]; then close_window --ewmh; else close_window; fi
    # The closing picture fades in for half a second, then holds for two: shots
    # until tormeld ends (closing_1, closing_2, ...), some of them in the hold
    # however late a loaded machine starts the fade.
    closing_shots=0
    while ((closing_shots < 40)) && kill -0 "$tormeld_pid" 2>/dev/null; do
      shot "closing_$((closing_shots + 1))" || break
      ((++closing_shots))
      sleep 0.1
    done
    note closing_shots "$closing_shots"
    wait_for_exit 20
    ;;
  first-run)
    start_x
    start_pulse
    start_tormeld
    find_window
    sleep 3
    wait_for_text message || fail "no text appeared"
    sleep 1
    shot message
    kill -0 "$tormeld_pid" 2>/dev/null && note waiting 1
    xdotool mousemove --window "$wid" 300 300 click 1
    wait_for_frames running || fail "no frames after the click ($(grep '^status=' "$report"))"
    wait_for_tone running
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  pick-mic | pick-aux)
    # The tone plays into "other"; the defaults hear silence.
    start_x
    start_pulse other
    timeout 10 "$tormeld" --list-devices >"$work/devices.txt" 2>"$work/devices.err"
    note list_status $?
    timeout 10 "$tormeld" --mic "No Such Device" >/dev/null 2>"$work/unknown.err"
    note unknown_status $?
    write_settings
    if [[ $scenario == pick-mic ]]; then
      start_tormeld --mic "Monitor of Other" --aux none
    else
      start_tormeld --aux "Monitor of Other"
    fi
    find_window
    wait_for_frames running || fail "no frames arrived ($(grep '^status=' "$report"))"
    wait_for_tone bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  fullscreen | fullscreen-wm)
    start_x
    [[ $scenario == fullscreen-wm ]] && start_wm
    start_pulse
    write_settings
    start_analyser
    wait_for_tone windowed
    xdotool key --window "$wid" F11
    wait_for_size 1024x768 || note full_geometry "$(window_size)"
    sleep 1
    shot full
    # The screen lies centred at 1x: (192, 144). Inverse is at screen (60, 40).
    xdotool mousemove --window "$wid" $((192 + 60)) $((144 + 40)) click 1
    sleep 1
    shot full_clicked
    xdotool key --window "$wid" F11
    wait_for_size 640x480 || note back_geometry "$(window_size)"
    sleep 1
    shot back
    # Raw Sinus at screen (190, 22).
    xdotool mousemove --window "$wid" 190 22 click 1
    sleep 1
    shot back_clicked
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  pipewire)
    # Mic hears the tone through the default source (Aux off), then Aux through
    # the default output's monitor while the default source is silent.
    start_x
    start_pipewire mic
    write_settings
    start_tormeld --aux none
    find_window
    wait_for_frames running || fail "no frames through Mic ($(grep '^status=' "$report"))"
    wait_for_tone mic_bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    sed -i 's/^exited=/mic_exited=/; s/^status=/mic_status=/' "$report"
    set_default source quiet.monitor
    start_tormeld
    find_window
    wait_for_frames running || fail "no frames through Aux ($(grep '^status=' "$report"))"
    wait_for_tone aux_bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  pipewire-stuck)
    # With WirePlumber gone, SDL's close of a capture device can hang: Escape
    # must still reach the settings write.
    start_x
    start_pipewire mic
    write_settings
    start_analyser
    kill "$wp_pid"
    timeout 5 tail --pid="$wp_pid" -f /dev/null
    sleep 1
    rm -f "$work/TORMELD.INI"
    escaped=$(date +%s%N)
    xdotool key --window "$wid" Escape
    wait_for_exit 30
    note shutdown_ms $((($(date +%s%N) - escaped) / 1000000))
    ;;
  pipewire-restart)
    start_x
    start_pipewire mic
    write_settings
    start_analyser
    wait_for_tone before
    stop_pipewire
    sleep 3
    shot gone
    start_pipewire mic
    wait_for_frames resumed || note resumed 0
    wait_for_tone back
    xdotool key --window "$wid" Escape
    wait_for_exit 30
    ;;
  settings-folders)
    # Started as the desktop entry starts it, from a folder of its own: a first
    # run whose settings land in XDG_CONFIG_HOME; then --dir names the folder.
    start_x
    start_pulse
    mkdir -p "$work/launch" "$work/chosen" || fail "mkdir"
    export XDG_CONFIG_HOME=$work/config
    tormeld_cwd=$work/launch
    exec_line=$(sed -n 's/^Exec=tormeld//p' "$(dirname "$0")/../../packaging/tormeld.desktop")
    # shellcheck disable=SC2086 # the entry's options, split as the desktop splits them
    start_tormeld $exec_line
    find_window
    wait_for_text message || fail "no text appeared"
    xdotool mousemove --window "$wid" 300 300 click 1
    wait_for_frames running || fail "no frames after the click ($(grep '^status=' "$report"))"
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    note home_status "$(sed -n 's/^status=//p' "$report" | tail -1)"
    note home_mode "$(stat -c %a "$work/config/tormeld" 2>/dev/null)"
    [[ -f $work/config/tormeld/TORMELD.INI ]] && note home_lines "$(wc -l <"$work/config/tormeld/TORMELD.INI")"
    write_settings
    sed -i 's/^Graph type: 1$/Graph type: 3/' "$work/TORMELD.INI"
    mv "$work/TORMELD.INI" "$work/chosen/"
    start_analyser --dir "$work/chosen"
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    note chosen_graph "$(sed -n 's/^Graph type: //p' "$work/chosen/TORMELD.INI")"
    note launch_files "$(ls -A "$work/launch" | wc -l)"
    ;;
  apps | apps-pipewire)
    # Two applications play into the default output, "first" 1000 Hz and
    # "second" 250 Hz; the default source is silent. Aux hears "first" alone,
    # through its stream restarting and the server restarting.
    command -v sox >/dev/null || skip "sox is not installed"
    start_x
    if [[ $scenario == apps ]]; then
      pulse_with_sinks test=Speakers quiet=Quiet
      tone_player=none
    else
      start_pipewire none
    fi
    set_default sink test
    set_default source quiet.monitor
    play_app first 1000
    first_pid=$app_pid
    play_app second 250
    wait_for_app first
    wait_for_app second
    timeout 10 "$tormeld" --list-devices >"$work/devices.txt" 2>"$work/devices.err"
    note list_status $?
    write_settings
    start_analyser --aux app:FIRST
    wait_for_tone first
    stop_app "$first_pid"
    sleep 2
    shot stopped
    play_app first 1000
    first_pid=$app_pid
    wait_for_tone restarted || note restarted 0
    if [[ $scenario == apps ]]; then
      stop_pulse
      sleep 2
      shot gone
      pulse_with_sinks test=Speakers quiet=Quiet
      set_default sink test
      set_default source quiet.monitor
      play_app second 250
      play_app first 1000
      wait_for_tone back || note back 0
    fi
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  odd-name)
    # A sink whose description has spaces and letters beyond ASCII, chosen by that name.
    start_x
    pulse_with_sinks test=Speakers quiet=Quiet
    timeout 5 pactl load-module module-null-sink sink_name=odd \
      "sink_properties=\"device.description='Salle à manger Ñ'\"" >/dev/null || fail "no sink odd"
    set_default sink test
    set_default source quiet.monitor
    timeout 5 pactl load-module module-sine sink=odd frequency=1000 >/dev/null || fail "no module-sine"
    timeout 10 "$tormeld" --list-devices >"$work/devices.txt" 2>"$work/devices.err"
    write_settings
    start_analyser --mic "Monitor of Salle à manger Ñ" --aux none
    wait_for_tone bars
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  sdl)
    start_x
    start_pulse aux
    write_settings
    timeout 10 "$tormeld" --audio sdl --aux app:first >/dev/null 2>"$work/sdl_app.err"
    note sdl_app_status $?
    start_analyser --audio sdl
    wait_for_tone bars
    note_threads
    xdotool key --window "$wid" Escape
    wait_for_exit 20
    ;;
  *) fail "unknown scenario $scenario" ;;
esac
[[ -f $work/TORMELD.INI ]] && note settings_lines "$(wc -l <"$work/TORMELD.INI")"
exit 0
