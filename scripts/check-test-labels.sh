#!/usr/bin/env bash
# Every test of a build carries one of the labels unit, e2e or x11, so that
# `ctest -L unit` and the others together run them all; this lists the tests
# that carry none.
#   scripts/check-test-labels.sh BUILD_DIR
set -euo pipefail
dir=${1:?build directory}
listing=$(ctest --test-dir "$dir" -N -LE '^(unit|e2e|x11)$')
unlabelled=$(sed -n 's/^Total Tests: //p' <<<"$listing")
if [[ "$unlabelled" != 0 ]]; then
  echo "FAIL: tests without a unit, e2e or x11 label:"
  grep 'Test *#' <<<"$listing"
  exit 1
fi
echo "ok: every test is labelled"
