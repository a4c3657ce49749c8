#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus, two at a time (FUZZ_JOBS to change that).
#   scripts/fuzz.sh [SECONDS] [NAME...]   (default 30 s each, every target
#                                          that has a corpus/<NAME> folder)
# A target whose code is not in this tree yet (its folder has no build
# file) is reported and skipped.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
shift || true
build=$top/build-fuzz
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLEX_FUZZ=ON -DVORLEX_BENCH=OFF >/dev/null

names=("$@")
if [[ ${#names[@]} -eq 0 ]]; then
  mapfile -t names < <(cd "$top/fuzz/corpus" && ls)
fi
known=$(ninja -C "$build" -t targets all | sed -n 's|^fuzz/\([a-z_]*\)_fuzz: .*|\1|p')
targets=()
for name in "${names[@]}"; do
  if grep -qx "$name" <<<"$known"; then targets+=("$name"); else echo "skip: $name (not in this tree)"; fi
done
[[ ${#targets[@]} -gt 0 ]] || { echo "fuzz: no target to run" >&2; exit 1; }
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]/%/_fuzz}"

work=$(mktemp -d)
mkdir -p "$build/crashes"
trap 'rm -rf "$work"' EXIT
run_target() {
  local name=$1 corpus=$work/$1
  mkdir -p "$corpus"
  cp -r "$top/fuzz/corpus/$name/." "$corpus/"
  # A failing input is kept in build-fuzz/crashes/, named in the log.
  if TMPDIR=$work "$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
      -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$corpus" \
      >"$work/$name.log" 2>&1; then
    local done runs
    done=$(grep -m1 'DONE ' "$work/$name.log" | grep -o 'cov: [0-9]* ft: [0-9]*' || true)
    runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/$name.log" | awk '{print $2}')
    echo "ok: $name ($runs runs, $done)"
  else
    echo "FAIL: $name"; tail -60 "$work/$name.log"; return 1
  fi
}
status=0
parallel=${FUZZ_JOBS:-$(( $(nproc) < 2 ? 1 : 2 ))}
running=0
for name in "${targets[@]}"; do
  run_target "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n || status=1; running=$((running - 1)); fi
done
while [ "$running" -gt 0 ]; do wait -n || status=1; running=$((running - 1)); done
exit $status
