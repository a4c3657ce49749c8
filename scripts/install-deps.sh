#!/usr/bin/env bash
# Installs the Debian packages a task needs, only those still missing.
#   scripts/install-deps.sh build window test x11 fuzz web package
# Runs apt-get through sudo when not root.
set -euo pipefail

declare -A groups=(
  [build]="cmake g++ ninja-build pkg-config libcairo2-dev"
  [window]="libsdl2-dev libsdl2-ttf-dev libfontconfig-dev fonts-dejavu-core fonts-liberation2"
  [test]="libgtest-dev libgmock-dev libbenchmark-dev python3 python3-numpy util-linux clang-format librsvg2-bin"
  [x11]="xvfb xdotool imagemagick x11-utils openbox"
  [fuzz]="clang libclang-rt-14-dev"
  [web]="emscripten nodejs npm chromium googletest"
  [package]="dpkg-dev file binutils desktop-file-utils appstream man-db groff-base lintian"
)

# Node.js may come from elsewhere with npm bundled; then Debian's npm would
# conflict with it, and what counts is that the commands are there.
declare -A commands=([nodejs]=node [npm]=npm)

wanted=()
for group in "$@"; do
  [[ -n "${groups[$group]:-}" ]] || { echo "install-deps: unknown group '$group'" >&2; exit 2; }
  for package in ${groups[$group]}; do
    command=${commands[$package]:-}
    if [[ -n "$command" ]] && command -v "$command" >/dev/null; then continue; fi
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || wanted+=("$package")
  done
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
echo "Installing: ${wanted[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${wanted[@]}"
