#!/usr/bin/env bash
# Installs what is missing, builds, and starts the simulator in the current
# directory (it reads vorlex.par and appends to vorlex.sav there).
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh" build window test
"$top/scripts/build.sh" "$top/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [[ -x "$top/build/vorlex" ]]; then
  exec "$top/build/vorlex"
fi
exec "$top/build/vorlex-run" "$@"
