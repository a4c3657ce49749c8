#!/usr/bin/env bash
# Builds the two programs alone, as someone without the test libraries would:
# a Release build with the tests and benchmarks off and GoogleTest and Google
# Benchmark made unfindable (searching for either then fails the configure).
# The build must define no test and print no compiler warning; it is built
# from clean so that every file is compiled and heard.
#   scripts/check-program-build.sh [DIR]   (default build-program)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$top/build-program}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DVORLEX_BENCH=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
cmake --build "$dir" --parallel "$(nproc)" --clean-first 2>&1 | tee "$log"

failures=0
for program in vorlex vorlex-run; do
  [[ -x "$dir/$program" ]] || { echo "FAIL: $program was not built"; failures=$((failures + 1)); }
done
tests=$(ctest --test-dir "$dir" -N | sed -n 's/^Total Tests: //p')
[[ "$tests" == 0 ]] || { echo "FAIL: $tests tests defined with BUILD_TESTING=OFF"; failures=$((failures + 1)); }
if grep -q 'warning:' "$log"; then
  echo "FAIL: the Release build warned:"
  grep 'warning:' "$log"
  failures=$((failures + 1))
fi
[[ $failures -eq 0 ]] && echo "ok: the programs build alone, without warnings"
exit $((failures > 0))
