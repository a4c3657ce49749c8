#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus, two at a time.
#   scripts/fuzz.sh [SECONDS]   (default 30 each)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=$top/build-fuzz
CC=clang CXX=clang++ "$top/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLEX_FUZZ=ON -DVORLEX_BENCH=OFF
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_target() {
  local name=$1 corpus=$work/$1
  mkdir -p "$corpus"
  cp -r "$top/fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
  if "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -print_final_stats=1 "$corpus" >"$work/$name.log" 2>&1; then
    echo "ok: $name ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" | awk '{print $2}') runs)"
  else
    echo "FAIL: $name"; tail -40 "$work/$name.log"; return 1
  fi
}
status=0
targets=$(cd "$top/fuzz/corpus" && ls)
parallel=$(( $(nproc) < 2 ? 1 : 2 ))
running=0
for name in $targets; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || status=1; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n || status=1; running=$((running - 1)); done
exit $status
