#!/usr/bin/env bash
# Averages per second of the windowed program against vorlex-run on the same
# parameter file: each program runs one whole run of MAXREP averages in an
# empty folder, and the time from its start until the run's report lands in
# vorlex.sav is taken; so is the time of a run of one batch, and the rate is
# that of the difference (the start-up, a window's above all, left out). The
# window is 800 x 600 (the program's default size) on a virtual X server
# when there is no display.
#
#   bench/window_speed.sh [--build DIR] [--pace] [--rounds K] SHAPE N REFRESHDELAY MAXREP
#
# Prints both rates, their ratio and the windowed program's idle steps per
# second (one batch of REFRESHDELAY cycles each). Choose MAXREP so that the
# window's run takes a few seconds. With --rounds K the four runs are made K
# times over, each round's figures printed and then the median ratio, so
# that a machine whose load changes from one moment to the next tells less
# in the ratio.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
extra=()
rounds=1
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    --pace) extra+=(--pace); shift ;;
    --rounds) rounds=$2; shift 2 ;;
    *) break ;;
  esac
done
usage="usage: $0 [--build DIR] [--pace] [--rounds K] SHAPE N REFRESHDELAY MAXREP"
[[ $# -eq 4 ]] || { echo "$usage" >&2; exit 2; }
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "$usage" >&2; exit 2; }
shape=$1 n=$2 refresh=$3 maxrep=$4

if [[ -z ${DISPLAY:-} ]]; then
  args=(--build "$build" --rounds "$rounds" "${extra[@]}" "$@")
  exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "${args[@]}"
fi

work=$(mktemp -d)
pid=
cleanup() {
  if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid"; fi
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }

# Seconds from the start of "$@" in folder $1 until vorlex.sav holds the
# report of a run of $2 averages.
time_to_report() {
  local dir=$1 averages=$2; shift 2
  rm -rf "$dir"
  mkdir -p "$dir"
  printf '%s\n' "$shape" "$n" "$refresh" "$averages" 1 >"$dir/vorlex.par"
  local start end
  start=$(now)
  (cd "$dir" && exec "$@") >/dev/null 2>&1 &
  pid=$!
  while [[ ! -s $dir/vorlex.sav ]]; do
    if ! kill -0 "$pid" 2>/dev/null && [[ ! -s $dir/vorlex.sav ]]; then
      echo "window_speed: $1 ended without a report" >&2
      exit 1
    fi
    sleep 0.005
  done
  end=$(now)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=
  echo "$end - $start" | bc -l
}

# The smallest run the parameter file allows, 1000 averages: whole batches.
short=1000
# A run ends at the first whole batch that reaches its number.
batches() { echo $(( ($1 + refresh - 1) / refresh * refresh )); }
averages=$(( $(batches "$maxrep") - $(batches "$short") ))
ratios=()
for (( round = 1; round <= rounds; ++round )); do
  headless=$(time_to_report "$work/headless" "$maxrep" "$build/vorlex-run")
  headless0=$(time_to_report "$work/headless" "$short" "$build/vorlex-run")
  window=$(time_to_report "$work/window" "$maxrep" "$build/vorlex" "${extra[@]}")
  window0=$(time_to_report "$work/window" "$short" "$build/vorlex" "${extra[@]}")
  headless=$(echo "$headless - $headless0" | bc -l)
  window=$(echo "$window - $window0" | bc -l)
  awk -v a="$averages" -v h="$headless" -v w="$window" -v r="$refresh" 'BEGIN {
    printf "vorlex-run: %.3f s, %.4g averages/s\n", h, a / h
    printf "vorlex:     %.3f s, %.4g averages/s, %.4g idle steps/s\n", w, a / w, a / w / r
    printf "ratio window / headless: %.3f\n", h / w
  }'
  ratios+=("$(echo "$headless / $window" | bc -l)")
done
if (( rounds > 1 )); then
  printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median ratio of %d rounds: %.3f (least %.3f, most %.3f)\n", NR, m, v[1], v[NR]
  }'
fi
