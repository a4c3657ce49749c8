#!/usr/bin/env bash
# Installs what is missing, checks the sources' formatting, builds (the
# programs alone as well, in Release, with no warning allowed), and runs
# every test: the unit and end-to-end tests, the same again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the checks of the real
# programs and of the Debian package. This is exactly what CI runs. Fuzz
# targets run for FUZZ_SECONDS each (default 30), the soak for SOAK_SECONDS
# (default 120).
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
scripts/install-deps.sh build window test x11 fuzz package || exit 1

# Each step's output is also kept in build-logs/, so that the end of a long
# run can repeat what the failed steps said last.
logs=$top/build-logs
rm -rf "$logs" && mkdir -p "$logs"
failed=()
failed_logs=()
steps=0
step() { # name, command...
  local name=$1; shift
  local log=$logs/$(( ++steps ))-$(tr 'A-Z' 'a-z' <<<"$name" | tr -c 'a-z0-9\n' -).log
  echo "=== $name"
  if "$@" 2>&1 | tee "$log"; then
    echo "=== $name: passed"
  else
    echo "=== $name: FAILED"
    failed+=("$name")
    failed_logs+=("$log")
  fi
}

jobs=$(nproc)
step "source formatting" scripts/check-format.sh
step "build" scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DVORLEX_BENCH=ON
step "programs alone: Release, no test libraries, no warnings" scripts/check-program-build.sh
step "tests" ctest --test-dir build --output-on-failure -j "$jobs"
step "sanitizer build" scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVORLEX_SANITIZE=ON -DVORLEX_BENCH=OFF
step "sanitizer tests" env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
step "real-window smoke test" scripts/smoke-window.sh --build build
step "Debian package" scripts/test-package.sh --build build
step "two-minute soak of the real program" scripts/soak.sh "${SOAK_SECONDS:-120}" --build build
step "fuzzing" scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
step "web page in a browser" scripts/test-web.sh

if [[ ${#failed[@]} -gt 0 ]]; then
  for i in "${!failed[@]}"; do
    echo "--- what \"${failed[$i]}\" said of failures (all of it in ${failed_logs[$i]#"$top"/}):"
    grep -E -i -e 'fail|not ok|error' "${failed_logs[$i]}" | tail -n 15
  done
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test steps passed."
