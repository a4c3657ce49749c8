#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and
# end-to-end tests, the same again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the checks of the real programs. This is
# exactly what CI runs. Fuzz targets run for FUZZ_SECONDS each (default 30),
# the soak for SOAK_SECONDS (default 60).
set -uo pipefail
top=$(cd "$(dirname "$0")" && pwd)
cd "$top"
scripts/install-deps.sh build window test x11 fuzz || exit 1

failed=()
step() { # name, command...
  local name=$1; shift
  echo "=== $name"
  if "$@"; then echo "=== $name: passed"; else echo "=== $name: FAILED"; failed+=("$name"); fi
}

jobs=$(nproc)
step "build" scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
step "tests" ctest --test-dir build --output-on-failure -j "$jobs"
step "sanitizer build" scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug \
  -DVORLEX_SANITIZE=ON -DVORLEX_BENCH=OFF
step "sanitizer tests" env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"
step "real-window smoke test" scripts/smoke-window.sh --build build
step "one-minute soak of the real program" scripts/soak.sh "${SOAK_SECONDS:-60}" --build build
step "fuzzing" scripts/fuzz.sh "${FUZZ_SECONDS:-30}"
step "web page in a browser" scripts/test-web.sh

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test steps passed."
