#!/usr/bin/env bash
# The program's windows as the window system sees them, on the X display in
# DISPLAY, bare or under the window manager openbox (--window-manager, which
# this script starts and stops): the main window's icon, a second copy
# opening beside the first, an open menu closed by a click outside, the
# About box owned by the main window (transient for it, of the dialog type,
# stacked above it); bare, the scale taken from the desktop's font
# resolution and the text drawn at that density; under the window manager,
# the main window not raised over the open dialog and the dialog not
# minimised alone, a window shorter than its menu bar showing the bar cut at
# its edge and taking clicks where it shows its titles, and at a scale of 2
# the window opening within the screen.
# Called by smoke-window.sh, on a virtual X server of its own: this script
# starts a window manager there and sets the root window's X resources.
#
#   scripts/smoke-desktop.sh --build DIR [--window-manager]
set -euo pipefail

build=
manager=
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --window-manager) manager=openbox; shift ;;
    *) echo "smoke-desktop: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
program=$build/vorlex
[[ -x $program ]] || { echo "smoke-desktop: $program is not built" >&2; exit 1; }
[[ -n ${DISPLAY:-} ]] || { echo "smoke-desktop: no DISPLAY" >&2; exit 1; }

title="Central-Limit-Theorem Simulator"
about="About VORLEX..."
label=${manager:-bare X}
work=$(mktemp -d)
pids=()
manager_pid=
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if [[ -n $manager_pid ]]; then kill "$manager_pid" 2>/dev/null || true; fi
  xprop -root -remove RESOURCE_MANAGER 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "smoke-desktop ($label): FAIL: $*" >&2
  exit 1
}

# The visible windows named exactly `$1`, at least `$2` of them (default 1),
# waited for up to ten seconds.
find_windows() {
  local ids
  for _ in $(seq 100); do
    ids=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null || true)
    if [[ $(wc -w <<<"$ids") -ge ${2:-1} ]]; then echo "$ids"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Whether the window `$1`, its frame's bottom edge (under a window manager)
# included, lies within the screen; leaves its client area's place and size
# in wx, wy, ww, wh.
fits_screen() {
  local geometry screen bottom=0
  geometry=$(xwininfo -id "$1")
  screen=$(xwininfo -root | awk '/^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print w, h}')
  read -r sw sh <<<"$screen"
  eval "$(awk '/Absolute upper-left X/ {print "wx=" $NF} /Absolute upper-left Y/ {print "wy=" $NF}
    /^ *Width:/ {print "ww=" $2} /^ *Height:/ {print "wh=" $2}' <<<"$geometry")"
  if [[ -n $manager ]]; then
    bottom=$(xprop -id "$1" _NET_FRAME_EXTENTS | grep -oE "[0-9]+$" || echo 0)
  fi
  echo "window at $wx,$wy of ${ww}x$wh (frame below $bottom) on ${sw}x$sh"
  ((wx >= 0 && wy >= 0 && wx + ww <= sw && wy + wh + bottom <= sh))
}

# Starts a copy of the program in a working directory of its own.
start_copy() {
  mkdir -p "$work/$1"
  (cd "$work/$1" && exec "$program") &
  pids+=($!)
}

keys_to() {
  local id=$1; shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.15
  done
}

# The top-level windows named `$1` and `$2` in the root window's stacking
# order, the topmost first (xwininfo lists a window's children that way):
# prints the one listed first.
topmost_of() {
  xwininfo -root -tree | grep -m1 -oE "\"($1|$2)\"" | tr -d '"'
}

if [[ -n $manager ]]; then
  command -v openbox >/dev/null || fail "openbox is not installed (scripts/install-deps.sh x11)"
  openbox --sm-disable >/dev/null 2>&1 &
  manager_pid=$!
  for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
fi

# Two copies: the icon, and the second beside the first.
start_copy first
first=$(find_windows "$title") || fail "the main window did not appear"
xprop -id "$first" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "the main window has no icon"
start_copy second
both=$(find_windows "$title" 2) || fail "the second copy's window did not appear"
positions=$(for id in $both; do xwininfo -id "$id" | grep -E "Absolute upper-left [XY]" |
  awk '{print $NF}' | paste -sd,; done | sort -u | wc -l)
[[ $positions -eq 2 ]] || fail "the two copies opened at the same place"
second=$(grep -vx "$first" <<<"$(tr ' ' '\n' <<<"$both")" | head -n1)
keys_to "$second" alt+f x
wait "${pids[1]}" || fail "the second copy did not end with status 0"

# A click outside the window closes the File menu opened by mouse: the x
# typed after it, Exit's mnemonic in the open menu, must then end nothing.
eval "$(xdotool getwindowgeometry --shell "$first")"
xdotool mousemove $((X + 20)) $((Y + 8)) click 1
sleep 0.3
xdotool mousemove 1010 750 click 1
sleep 0.3
keys_to "$first" x
sleep 0.3
kill -0 "${pids[0]}" 2>/dev/null || fail "the File menu stayed open after a click outside the window"

# The About box, owned by the main window and above it.
keys_to "$first" alt+o a
dialog=$(find_windows "$about") || fail "the About box did not open"
owner=$(xprop -id "$dialog" WM_TRANSIENT_FOR | grep -oE "0x[0-9a-f]+" || true)
[[ $((owner)) -eq $first ]] || fail "the About box is transient for '$owner', not the main window"
xprop -id "$dialog" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_DIALOG" ||
  fail "the About box is not of the dialog type"
[[ $(topmost_of "$about" "$title") == "$about" ]] || fail "the About box is below the main window"
if [[ -n $manager ]]; then
  # Raised or activated, the main window stays below its open dialog.
  xdotool windowraise "$first"
  xdotool windowactivate "$first" 2>/dev/null || true
  sleep 0.5
  [[ $(topmost_of "$about" "$title") == "$about" ]] ||
    fail "the main window was raised over the open About box"
fi
keys_to "$dialog" Return
for _ in $(seq 50); do
  xdotool search --onlyvisible --name "^$about\$" >/dev/null 2>&1 || break
  sleep 0.1
done
if [[ -n $manager ]]; then
  # Minimising the dialog minimises the main window with it.
  keys_to "$first" alt+o a
  dialog=$(find_windows "$about") || fail "the About box did not open again"
  xdotool windowminimize "$dialog"
  sleep 0.5
  xprop -id "$first" WM_STATE | grep -q "Iconic" || fail "the About box was minimised alone"
fi
kill "${pids[0]}"
wait "${pids[0]}" 2>/dev/null || true
pids=()

if [[ -n $manager ]]; then
  # A window shorter than its menu bar shows the bar's top rows as they are
  # drawn in a taller window, cut at its edge, not squeezed into it.
  start_copy cut
  cut=$(find_windows "$title") || fail "the main window did not appear for the short window"
  xdotool windowsize --sync "$cut" 600 300 2>/dev/null || xdotool windowsize "$cut" 600 300
  sleep 0.5
  fits_screen "$cut" >/dev/null || true
  import -window root -crop "600x12+$wx+$wy" +repage "$work/tall.png"
  xdotool windowsize "$cut" 600 12
  differ=1
  for _ in $(seq 50); do
    sleep 0.1
    fits_screen "$cut" >/dev/null || true
    [[ $wh -eq 12 ]] || continue
    import -window root -crop "600x12+$wx+$wy" +repage "$work/short.png"
    differ=$(compare -metric AE "$work/tall.png" "$work/short.png" null: 2>&1 || true)
    [[ $differ -eq 0 ]] && break
  done
  [[ $differ -eq 0 ]] || fail "a window 12 pixels high shows its menu bar changed ($differ pixels)"
  # 60 pixels wide, the bar takes a line a title, five in all, of which a
  # window 40 high shows the first: a click there opens File, whose Exit
  # the x then chooses.
  xdotool windowsize "$cut" 60 40
  for _ in $(seq 50); do
    sleep 0.1
    fits_screen "$cut" >/dev/null || true
    [[ $wh -eq 40 ]] && break
  done
  sleep 0.3
  xdotool mousemove $((wx + 10)) $((wy + 10)) click 1
  sleep 0.3
  keys_to "$cut" x
  for _ in $(seq 50); do
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "${pids[0]}" 2>/dev/null; then
    fail "a click on the File title of a window shorter than its menu bar did not open File"
  fi
  wait "${pids[0]}" || fail "the short window's copy did not end with status 0"
  pids=()
  # At 144 dots per inch (a scale of 2) the window opens within the screen,
  # its title bar and frame included.
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	144"
  start_copy dense
  dense=$(find_windows "$title") || fail "the main window did not appear at 144 dpi"
  sleep 0.5
  where=$(fits_screen "$dense") || fail "at 144 dpi the window is off the screen: $where"
  kill "${pids[0]}"
  wait "${pids[0]}" 2>/dev/null || true
  pids=()
  xprop -root -remove RESOURCE_MANAGER
  echo "smoke-desktop ($label): ok"
  exit 0
fi

# Bare X (a window manager keeps a window to the screen): the desktop's font
# resolution of 192 dots per inch doubles the window.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	192"
start_copy scaled
scaled=$(find_windows "$title") || fail "the main window did not appear at 192 dpi"
# The default size is what fits the screen of 512 x 384 of the program's
# pixels from (40, 40): 8 pixels of frame from the width, 64 of title bar
# from the height.
width=$(xwininfo -id "$scaled" | awk '/^ *Width:/ {print $2}')
[[ $width -eq 928 ]] || fail "at 192 dpi the window is $width pixels wide, not 2 x 464"
where=$(fits_screen "$scaled") || fail "at 192 dpi the window is off the screen: $where"
# Its text in the screen's own pixels, not in blocks of 2 x 2: every other
# pixel of the menu bar's titles, each doubled, does not give them back.
eval "$(xdotool getwindowgeometry --shell "$scaled")"
differ=0
for _ in $(seq 50); do
  import -window root -crop "800x40+$X+$Y" +repage "$work/bar.png"
  convert "$work/bar.png" -sample 50% -scale 200% "$work/blocks.png"
  ink=$(convert "$work/bar.png" -format "%[fx:mean < 0.99]" info:)
  differ=$(compare -metric AE "$work/bar.png" "$work/blocks.png" null: 2>&1 || true)
  [[ $ink -eq 1 && $differ -gt 500 ]] && break
  sleep 0.1
done
[[ $ink -eq 1 ]] || fail "at 192 dpi the menu bar was not drawn"
[[ $differ -gt 500 ]] || fail "at 192 dpi the menu bar's text is blown up ($differ pixels finer than 2 x 2)"
echo "smoke-desktop ($label): ok"
