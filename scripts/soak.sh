#!/usr/bin/env bash
# Soak test of the real program in a real window: runs build/vorlex (under a
# virtual X server when there is no display) for SECONDS with random but
# valid input - menus by keyboard and by mouse, the entry dialogs with
# typing, OK and Cancel, resizes, Write Detailed Output, Save Parameter
# Settings, the notices, and the compare dialog refusing Escape, Alt+F4 and
# its close button - and checks throughout that
# - the program never ends or crashes before it is told to, and ends with
#   status 0 through File > Exit;
# - it answers within a second: every dialog opens and closes within one,
#   and with no dialog open the chart visibly changes within one;
# - its resident memory grows by less than 1 MiB once it is warm: after a
#   warm-up that runs every menu command once and goes through the smallest
#   and largest window sizes, then the first minute of random input (the
#   first half in runs under two minutes); sampled at one window size every
#   15 s (every 5 s in runs under three minutes, so that they too have a
#   first and a last few samples to compare);
# - vorlex.sav holds only whole reports, at least one for every "Results
#   Saved..." notice that was seen, after every byte of the user's that was
#   in it before - while a second copy of the program (vorlex-run, through a
#   link to the same file from a folder of its own) appends to it too and is
#   killed again and again.
#
#   scripts/soak.sh [SECONDS] [--build DIR] [--seed N]   (default 600 s)
#
# Prints the figures at the end: actions, dialogs, reports, memory, and the
# kills of the second copy.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
seconds=600
build=$top/build
seed=$RANDOM
args=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(realpath -m "$2"); args+=(--build "$build"); shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    *) seconds=$1; shift ;;
  esac
done
program=$build/vorlex
runner=$build/vorlex-run
[[ -x $program ]] || { echo "soak: $program is not built" >&2; exit 1; }
[[ -x $runner ]] || { echo "soak: $runner is not built" >&2; exit 1; }

if [[ -z ${DISPLAY:-} ]]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" \
    "$0" "$seconds" --seed "$seed" ${args[@]+"${args[@]}"}
fi
RANDOM=$seed

title="Central-Limit-Theorem Simulator"
work=$(mktemp -d)
pid=
main=
killer=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  if [[ -n $killer ]]; then touch "$work/stop-killing"; wait "$killer" || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "soak: FAIL after $(( $(date +%s) - start )) s, action $actions (seed $seed): $*" >&2
  # What was on the screen and in the results file, for a look afterwards.
  import -window root "${TMPDIR:-/tmp}/soak-screen.png" 2>/dev/null || true
  if [[ -f $work/vorlex.sav ]]; then cp "$work/vorlex.sav" "${TMPDIR:-/tmp}/soak-vorlex.sav"; fi
  exit 1
}

now_ms() { date +%s%3N; }

# The program's visible windows, one "id caption" a line.
windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    echo "$id $(xdotool getwindowname "$id" 2>/dev/null)"
  done
}

# The window with exactly this caption, waited for up to a second.
window_within_a_second() {
  local deadline=$(( $(now_ms) + 1000 )) id
  while :; do
    id=$(windows | awk -v c="$1" '{ id = $1; $1 = ""; if (substr($0, 2) == c) print id }' |
      head -n1)
    if [[ -n $id ]]; then echo "$id"; return 0; fi
    (( $(now_ms) < deadline )) || return 1
    sleep 0.05
  done
}

# The window `$1` gone within a second (another with its caption may open).
gone_within_a_second() {
  local deadline=$(( $(now_ms) + 1000 ))
  while windows | grep -q "^$1 "; do
    (( $(now_ms) < deadline )) || return 1
    sleep 0.05
  done
}

alive() {
  kill -0 "$pid" 2>/dev/null && return 0
  local status=0
  wait "$pid" || status=$?
  pid=
  fail "the program ended by itself with status $status: $(tail -n 20 "$work/program.log")"
}

# Keys go to the focused window; without a window manager nothing else gives
# it, so each window is focused before it is typed to.
keys_to() {
  local id=$1; shift
  # A dialog that has just opened takes the keyboard back when its owner is
  # focused, and would get keys meant for the main window.
  if [[ $id == "$main" ]] && windows | grep -qv " $title\$"; then return 0; fi
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id" 2>/dev/null || true
  local key
  for key in "$@"; do
    xdotool key "$key"
    sleep 0.03
  done
}

# Asks the window system to close the window, as its title bar's close
# button would (there is no window manager to draw one).
close_button() {
  python3 - "$1" <<'PY'
import ctypes, sys
x = ctypes.cdll.LoadLibrary("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                         ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(None)
event = Event()
event.message.type = 33  # ClientMessage
event.message.window = int(sys.argv[1])
event.message.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.message.format = 32
event.message.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, event.message.window, 0, 0, ctypes.byref(event))
x.XFlush(display)
PY
}

# The x centres of the menu bar's titles, from the dark text in its top row.
menu_titles() {
  import -window "$main" "$work/bar.png"
  convert "$work/bar.png" -crop "${width}x12+0+4" +repage -colorspace gray -threshold 40% \
    -negate -scale "${width}x1!" -depth 8 txt:- |
    awk -F'[,: ]+' 'NR > 1 { dark = ($0 !~ /gray\(0\)|#000000/) }
      NR > 1 && dark { if (start < 0 || $1 - last > 10) { if (start >= 0) print int((start + last) / 2); start = $1 } last = $1 }
      BEGIN { start = -1 } END { if (start >= 0) print int((start + last) / 2) }'
}

chart_changes_within_a_second() {
  local deadline=$(( $(now_ms) + 1000 )) first next
  first=$(import -window "$main" rgb:- 2>/dev/null | md5sum)
  while :; do
    sleep 0.1
    next=$(import -window "$main" rgb:- 2>/dev/null | md5sum)
    [[ $next != "$first" ]] && return 0
    (( $(now_ms) < deadline )) || return 1
  done
}

rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status"; }

pick() { # one of the arguments at random
  local choices=("$@")
  echo "${choices[RANDOM % ${#choices[@]}]}"
}

# ---- Dialogs ------------------------------------------------------------------

dialogs=0
reports=0

# A number for the entry dialog, within its rule's range most of the time
# and outside it now and then; kept small enough that a batch stays short.
entry_text() {
  case $1 in
    "Number of Values to be Averaged") pick 2 5 10 30 100 1 0 250 abc "" ;;
    "Set Total Replications") pick 1000000 3000000 5000000 2000000000 "" ;;
    "Set Initial Seed...") pick 0 1 77 32767 -7 40000 "" ;;
    "Samples Between Refreshes") pick 10 50 200 1000 5 xyz "" ;;
  esac
}

# Answers the dialog `$2` (window `$1`) the way a user might, and checks it
# closes within a second.
answer_dialog() {
  local id=$1 caption=$2
  dialogs=$((dialogs + 1))
  case $caption in
    "Results Saved...")
      reports=$((reports + 1))
      keys_to "$id" "$(pick Return Escape space)" ;;
    "Parameters Saved..." | "About VORLEX...")
      keys_to "$id" "$(pick Return Escape space)" ;;
    "Compare Variation Statistics...")
      # Escape, Alt+F4 and the close button must all leave it open.
      case $(pick escape altf4 button) in
        escape) keys_to "$id" Escape ;;
        altf4) keys_to "$id" alt+F4 ;;
        button) close_button "$id" ;;
      esac
      sleep 0.2
      window_within_a_second "$caption" >/dev/null || fail "the compare dialog did not refuse to close"
      keys_to "$id" Return ;;
    "Number of Values to be Averaged" | "Set Total Replications" | "Set Initial Seed..." | \
      "Samples Between Refreshes")
      local text keys=(Tab ctrl+a)
      text=$(entry_text "$caption")
      local i
      for ((i = 0; i < ${#text}; i++)); do
        case ${text:i:1} in
          -) keys+=(minus) ;;
          *) keys+=("${text:i:1}") ;;
        esac
      done
      if (( RANDOM % 4 == 0 )); then keys+=(Escape); else keys+=(Return); fi
      keys_to "$id" "${keys[@]}" ;;
    "Results Not Saved...") fail "a report could not be written" ;;
    *) fail "an unexpected window \"$caption\"" ;;
  esac
  gone_within_a_second "$id" || fail "the dialog \"$caption\" did not close within a second"
}

# Answers every dialog that is open, newest first; the end of a run can put
# a notice over the main window at any moment.
answer_open_dialogs() {
  local line id caption
  while :; do
    line=$(windows | grep -v " $title\$" | tail -n1 || true)
    [[ -n $line ]] || return 0
    id=${line%% *}
    caption=${line#* }
    answer_dialog "$id" "$caption"
  done
}

# Runs a menu command that opens a dialog, which must appear within a second.
expect_dialog() {
  local caption=$1 id
  id=$(window_within_a_second "$caption") || {
    # A run may have ended at that moment: its notice comes first.
    answer_open_dialogs
    return 0
  }
  answer_dialog "$id" "$caption"
}

# ---- Actions --------------------------------------------------------------------

# Menu commands by their mnemonics: keys, and the dialog each opens.
commands=(
  "alt+h a|" "alt+h s|" "alt+h v|"
  "alt+s u|" "alt+s s|" "alt+s b|" "alt+s n|"
  "alt+c o|" "alt+c h|" "alt+c q|"
  "alt+s Return|Number of Values to be Averaged"
  "alt+o c|Compare Variation Statistics..." "alt+o s|Samples Between Refreshes"
  "alt+o m|Set Total Replications" "alt+o i|Set Initial Seed..."
  "alt+o a|About VORLEX..."
  "alt+f w|Results Saved..." "alt+f s|Parameters Saved..."
)

menu_by_keyboard() {
  local entry keys caption
  entry=$(pick "${commands[@]}")
  keys=${entry%%|*}
  caption=${entry#*|}
  # shellcheck disable=SC2086 # the keys are separate words
  keys_to "$main" $keys
  if [[ -n $caption ]]; then expect_dialog "$caption"; fi
}

# Opens a pop-up with the mouse, then chooses by arrow keys, by a click on
# one of its rows, or leaves it with Escape or a click elsewhere.
menu_by_mouse() {
  local x
  x=$(pick "${titles[@]}")
  xdotool mousemove --window "$main" "$x" 10 click 1
  sleep 0.1
  # File's third item is Exit, which would end the soak: in that pop-up
  # only its first two items are chosen.
  local how downs=$((RANDOM % 7))
  how=$(pick keys click away)
  if [[ $x == "${titles[0]}" ]]; then
    downs=$((1 + RANDOM % 2))
    [[ $how == click ]] && how=keys
  fi
  case $how in
    keys)
      local keys=()
      while (( downs-- > 0 )); do keys+=(Down); done
      keys_to "$main" "${keys[@]}" "$(pick Return Escape)" ;;
    click) xdotool mousemove --window "$main" $((x + 10)) $((30 + RANDOM % 140)) click 1 ;;
    away) xdotool mousemove --window "$main" $((RANDOM % width)) $((200 + RANDOM % 300)) click 1 ;;
  esac
  sleep 0.3
  answer_open_dialogs
  # A click on a separator or the inactive heading leaves the menu open,
  # and the simulation paused: two Escapes leave the menu in any case.
  keys_to "$main" Escape Escape
}

# Window sizes up to the one memory is measured at.
resize() {
  width=${1:-$((320 + RANDOM % 681))}
  height=${2:-$((240 + RANDOM % 461))}
  xdotool windowsize "$main" "$width" "$height"
  sleep 0.2
}

# Resident memory at the largest window size: the window's surfaces grow and
# shrink with it, so samples are only compared at one size.
rss_at_full_size() {
  resize 1000 700
  sleep 0.3
  rss_kib
}

# Every menu command once, and the window at its smallest and largest: the
# first of each fills the caches that the program, its fonts and the window
# system keep from then on, which is growth that stops.
warm_up() {
  local entry caption
  for entry in "${commands[@]}"; do
    caption=${entry#*|}
    # shellcheck disable=SC2086 # the keys are separate words
    keys_to "$main" ${entry%%|*}
    if [[ -n $caption ]]; then expect_dialog "$caption"; fi
    answer_open_dialogs
    actions=$((actions + 1))
  done
  resize 320 240
  resize 1000 700
}

click_in_chart() {
  xdotool mousemove --window "$main" $((RANDOM % width)) $((30 + RANDOM % (height - 30))) click 1
}

# ---- The second copy ----------------------------------------------------------------

# Runs vorlex-run in its own folder on the same results file, and kills it
# after a moment, again and again, with a pause between that leaves the
# machine to the window. Its reports have 47 values an average, which the
# window's never have. Counts the kills in $work/kills.
kill_second_copy_again_and_again() {
  local copy kills=0
  cd "$work/second"
  while [[ ! -e $work/stop-killing ]]; do
    nice -n 10 "$runner" --runs 1000000 --cells 20 >/dev/null 2>&1 &
    copy=$!
    sleep "0.$((RANDOM % 40 + 10))"
    kill -KILL "$copy" 2>/dev/null || true
    wait "$copy" 2>/dev/null || true
    kills=$((kills + 1))
    echo "$kills" >"$work/kills"
    sleep 0.5
  done
}

# ---- The run ----------------------------------------------------------------------

cd "$work"
# Bytes of the user's that no report may cut: notes, the start of a report
# of the user's own, a blank line, and no line end at the end.
printf 'my notes\r\n\r\nDate/Time Stamp : my own\r\n\r\nmore notes' >user-bytes
cp user-bytes vorlex.sav
mkdir second
printf '3\r\n47\r\n10\r\n200000\r\n321\r\n' >second/vorlex.par
ln -s ../vorlex.sav second/vorlex.sav
kill_second_copy_again_and_again &
killer=$!
# Runs short enough that they end (and their notices appear) now and then.
printf '1\n5\n200\n1000000\n0\n' >vorlex.par
# The allocator keeps freed memory for reuse and, by default, serves ever
# larger blocks from its heap once one was freed; window surfaces come and go
# with every dialog and resize. A fixed threshold puts every large block in
# its own mapping that goes back when freed, so that resident memory follows
# what the program holds rather than what the allocator hoards.
GLIBC_TUNABLES=glibc.malloc.mmap_threshold=131072:glibc.malloc.trim_threshold=131072 \
  "$program" >"$work/program.log" 2>&1 &
pid=$!
start=$(date +%s)
actions=0
main=$(window_within_a_second "$title") || { sleep 2; main=$(window_within_a_second "$title"); } ||
  fail "the main window did not appear"
resize 1000 700
mapfile -t titles < <(menu_titles)
[[ ${#titles[@]} -eq 5 ]] || fail "found ${#titles[@]} menu titles, not 5"

warm_up
baseline_at=$(( seconds >= 120 ? 60 : seconds / 2 ))
interval=$(( seconds >= 180 ? 15 : 5 ))
baseline=
peak=0
first_rss=$(rss_kib)
samples=0
series=
next_sample=$((start + baseline_at))
end=$((start + seconds))
while (( $(date +%s) < end )); do
  alive
  answer_open_dialogs
  case $((RANDOM % 10)) in
    0 | 1 | 2 | 3) menu_by_keyboard ;;
    4 | 5) menu_by_mouse ;;
    6) resize ;;
    7) click_in_chart ;;
    *) chart_changes_within_a_second || { answer_open_dialogs; chart_changes_within_a_second; } ||
      fail "the chart did not change within a second" ;;
  esac
  actions=$((actions + 1))
  alive
  if (( $(date +%s) >= next_sample )); then
    answer_open_dialogs
    rss=$(rss_at_full_size)
    samples=$((samples + 1))
    series+=" $rss"
    if [[ -z $baseline ]]; then baseline=$rss; fi
    if (( rss > peak )); then peak=$rss; fi
    next_sample=$(( $(date +%s) + interval ))
  fi
done
answer_open_dialogs
rss=$(rss_at_full_size)
series+=" $rss"
peak=$(( rss > peak ? rss : peak ))

# File > Exit; a notice that a run's end put up first is answered.
answer_open_dialogs
keys_to "$main" alt+f x
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
  answer_open_dialogs 2>/dev/null || true
  if kill -0 "$pid" 2>/dev/null && xdotool search --onlyvisible --name "^$title\$" >/dev/null; then
    keys_to "$main" alt+f x
  fi
done
status=0
wait "$pid" || status=$?
pid=
[[ $status -eq 0 ]] || fail "the program ended with status $status: $(tail -n 40 "$work/program.log")"

# Growth is measured on the floor of the samples: what the program holds
# between two dialogs and two histograms moves by a megabyte or so either
# way, and a leak raises the lowest level, which noise does not.
read -r -a values <<<"$series"
floor() { printf '%s\n' "$@" | sort -n | head -n1; }
first_floor=$(floor "${values[@]:0:3}")
last_floor=$(floor "${values[@]: -3}")
growth=$((last_floor - first_floor))
# The second copy stops; one more start of it rolls back what its last kill
# may have torn, and adds a whole report.
touch stop-killing
wait "$killer" || true
killer=
kills=$(cat kills 2>/dev/null || echo 0)
(cd second && "$runner" --runs 1 --cells 20 >/dev/null) || fail "the second copy's last run failed"
size=$(stat -c %s user-bytes)
head -c "$size" vorlex.sav | cmp -s - user-bytes || fail "bytes of the user's were lost"
tail -c "+$((size + 1))" vorlex.sav >reports
found=$(python3 "$top/scripts/check-reports.py" reports 2>&1) || fail "vorlex.sav: $found"
second=$(grep -c -a 'Observations per Average     = 47' reports || true)
# A notice can open between a look at the screen and a key meant for the main
# window, and take that key: it then closes unseen. So the file may hold more
# reports than notices were seen, never fewer.
(( found - second >= reports )) ||
  fail "vorlex.sav holds $((found - second)) reports of the window, but $reports notices were shown"
echo "soak: ${seconds} s, seed $seed: $actions actions, $dialogs dialogs, $found whole reports" \
  "($reports notices seen; $second of the second copy, killed $kills times; torn reports: 0;" \
  "bytes of the user's lost: 0);" \
  "resident memory ${first_rss} KiB at start, ${baseline} KiB at ${baseline_at} s, peak ${peak} KiB," \
  "lowest ${first_floor} KiB in the first three samples and ${last_floor} KiB in the last three" \
  "(growth ${growth} KiB; samples every ${interval} s:${series})"
(( growth < 1024 )) || fail "resident memory grew by $growth KiB after ${baseline_at} s"
echo "soak: ok"
