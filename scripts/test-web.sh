#!/usr/bin/env bash
# Builds the simulator's web page into build-web/site (a folder of static
# files) and runs its tests in headless Chromium: the page served on
# 127.0.0.1 by the tests' own static server, driven through playwright-core
# (from npm, with no browser download: the tests use the Chromium on PATH),
# and its reports compared with the desktop build's runner (build/vorlex-run,
# brought up to date here). Installs what is missing first.
#   scripts/test-web.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

scripts/install-deps.sh build window test web
# Debian's emscripten finds its own JavaScript modules there.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)

[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target vorlex-run --parallel "$jobs"

[[ -f build-web/CMakeCache.txt ]] || emcmake cmake -S web -B build-web -G Ninja >/dev/null
cmake --build build-web --parallel "$jobs"

cd web
npm ci --no-audit --no-fund --loglevel=error
npm test --silent
