#!/usr/bin/env bash
# Installs what building and running need (not the test libraries), builds,
# and starts the simulator in the current directory (it reads vorlex.par and
# appends to vorlex.sav there). A new build folder is configured without the
# tests and benchmarks; one that test.sh or a developer configured keeps its
# options, so that its tests stay.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh" build window
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
[[ -f "$top/build/CMakeCache.txt" ]] || options+=(-DBUILD_TESTING=OFF -DVORLEX_BENCH=OFF)
"$top/scripts/build.sh" "$top/build" "${options[@]}"
if [[ -x "$top/build/vorlex" ]]; then
  exec "$top/build/vorlex"
fi
exec "$top/build/vorlex-run" "$@"
