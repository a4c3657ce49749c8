#!/usr/bin/env bash
# Smoke test of the real program in a real window: starts build/vorlex in an
# empty working directory (under a virtual X server when there is no
# display), drives it from the keyboard with xdotool - choose a shape, set N
# through its dialog, save the parameters - then checks the parameter file,
# looks for the chart's bar colours on the screen and ends the program through
# its menu, which must give exit status 0; then smoke-desktop.sh checks the
# windows as the window system sees them, bare and under a window manager.
#
#   scripts/smoke-window.sh [--build DIR] [--screenshot PATH] [--scale N]
#
# --screenshot also keeps a picture of the program's window at PATH (the
# README's docs/screenshot.png is made this way, at --scale 2). --scale runs
# the program driven from the keyboard at that scale (VORLEX_SCALE, 1 to 4),
# on a virtual screen as many times larger. --own-display, given by the script to
# itself under the virtual X server it starts, allows the checks that change
# the display.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
screenshot=
scale=
own_display=
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --screenshot) screenshot=$(realpath -m "$2"); shift 2 ;;
    --scale) scale=$2; shift 2 ;;
    --own-display) own_display=1; shift ;;
    *) echo "smoke-window: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
program=$build/vorlex
[[ -x $program ]] || { echo "smoke-window: $program is not built" >&2; exit 1; }
[[ -z $scale || $scale =~ ^[1-4]$ ]] || { echo "smoke-window: --scale takes 1 to 4, not '$scale'" >&2; exit 2; }

if [[ -z ${DISPLAY:-} ]]; then
  args=(--build "$build" --own-display)
  [[ -n $screenshot ]] && args+=(--screenshot "$screenshot")
  [[ -n $scale ]] && args+=(--scale "$scale")
  # -noreset: the root window's properties (the X resources the desktop
  # checks set) last while no client is connected.
  screen=$((1024 * ${scale:-1}))x$((768 * ${scale:-1}))x24
  exec xvfb-run -a -s "-screen 0 $screen -nolisten tcp -noreset" "$0" "${args[@]}"
fi

title="Central-Limit-Theorem Simulator"
work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke-window: FAIL: $*" >&2
  exit 1
}

# The window named exactly `$1`, waited for up to ten seconds.
find_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    if [[ -n $id ]]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Keys go to the window that has the focus; without a window manager nothing
# else gives it, so each dialog is focused as it opens.
keys_to() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

# Waits for the dialog `$1`, then sends it the remaining keys.
dialog_keys() {
  local caption=$1; shift
  local id
  id=$(find_window "$caption") || fail "the dialog \"$caption\" did not open"
  keys_to "$id" "$@"
}

cd "$work"
if [[ -n $scale ]]; then VORLEX_SCALE=$scale "$program" & else "$program" & fi
pid=$!
main=$(find_window "$title") || fail "the main window did not appear"
sleep 1

# Sample > Bimodal, by its mnemonic.
keys_to "$main" alt+s b
# Sample > Number of Values Averaged, the first item: Tab reaches the edit
# field from OK; the value shown is replaced by 25.
keys_to "$main" alt+s Return
dialog_keys "Number of Values to be Averaged" Tab End BackSpace BackSpace BackSpace BackSpace 2 5 Return
sleep 0.5
# File > Save Parameter Settings, then the notice that confirms it.
keys_to "$main" alt+f s
dialog_keys "Parameters Saved..." Return

[[ -f vorlex.par ]] || fail "vorlex.par was not written"
shape=$(sed -n 1p vorlex.par | tr -d '\r')
size=$(sed -n 2p vorlex.par | tr -d '\r')
[[ $shape == "     3  ;shape of distribution being sampled" ]] || fail "shape line is '$shape'"
[[ $size == "    25  ;number of observations averaged (one simulation cycle)" ]] ||
  fail "sample size line is '$size'"

# Let the new run draw a few charts, then look for its bars: every bright
# colour of the bars must cover a good number of pixels.
sleep 2
import -window root "$work/screen.png"
counts=$(convert "$work/screen.png" -format %c histogram:info:-)
for colour in "#FF0000" "#00FF00" "#0000FF" "#FFFF00" "#FF00FF" "#00FFFF"; do
  pixels=$(grep -i "$colour" <<<"$counts" | awk -F: '{s += $1} END {print s + 0}')
  [[ $pixels -ge 200 ]] || fail "bar colour $colour covers only $pixels pixels"
done

if [[ -n $screenshot ]]; then
  eval "$(xdotool getwindowgeometry --shell "$main")"
  mkdir -p "$(dirname "$screenshot")"
  convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$screenshot"
  echo "smoke-window: screenshot saved to $screenshot"
fi

# File > Exit.
keys_to "$main" alt+f x
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "the program ended with status $status"

# The windows as the window system sees them, bare and under a window
# manager: on a display of the test's own, which they change (its window
# manager, its X resources).
if [[ -n $own_display ]]; then
  "$top/scripts/smoke-desktop.sh" --build "$build"
  "$top/scripts/smoke-desktop.sh" --build "$build" --window-manager
else
  echo "smoke-window: the window system's checks need a display of their own (run without DISPLAY)"
fi
echo "smoke-window: ok"
