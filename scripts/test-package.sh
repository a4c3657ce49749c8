#!/usr/bin/env bash
# The Debian package from the outside. Builds it with CPack from a build
# folder, unpacks it into a scratch root (no container, no installing on
# this machine) and checks what it would install: its control fields and
# that every library the programs load comes from a package it depends on,
# the installed vorlex-run finishing a short run, the installed vorlex
# passing the real-window smoke test, the desktop entry and the metainfo
# passing their validators, the manual pages rendering without a warning,
# the copyright file and changelog every Debian package carries, and
# lintian finding no error in it.
#
#   scripts/test-package.sh [--build DIR]
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build
while [[ $# -gt 0 ]]; do
  case $1 in
    --build) build=$(realpath -m "$2"); shift 2 ;;
    *) echo "test-package: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[[ -f $build/CPackConfig.cmake ]] || { echo "test-package: $build is not configured" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # description, then a command that must succeed
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/vorlex_*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "FAIL: cpack made no single package"; exit 1; }
deb=${debs[0]}
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
depends=$(field Depends)
echo "Depends: $depends"
check "package name" test "$(field Package)" = vorlex
check "version from the project" test "$(field Version)" = "$version"
check "architecture of this machine" test "$(field Architecture)" = "$(dpkg --print-architecture)"
check "depends on one of the fonts the window needs" \
  grep -q -F 'fonts-liberation2 | fonts-dejavu-core' <<<"$depends"
check "every file owned by root" \
  bash -c "dpkg-deb -c '$deb' | awk '\$2 != \"root/root\" { bad = 1 } END { exit bad }'"

dpkg-deb -x "$deb" "$work/root"
root=$work/root

# Every library the programs name must be loaded from a package the
# package depends on; the names are resolved on this machine.
depended=" $(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*)//; s/ //g' | tr '\n' ' ') "
library_packages_depended() { # program
  local program=$1 missing=0 lib path owner
  for lib in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$program" | awk -v lib="$lib" '$1 == lib { print $3 }')
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null || dpkg -S "${path#/usr}" 2>/dev/null)
    owner=${owner%%:*}
    if [[ -z $owner || $depended != *" $owner "* ]]; then
      echo "$(basename "$program") needs $lib ($path) from '${owner:-no package}', not in Depends"
      missing=1
    fi
  done
  return $missing
}

for program in vorlex vorlex-run; do
  check "$program installed in /usr/bin" test -x "$root/usr/bin/$program"
  check "$program stripped" bash -c "file '$root/usr/bin/$program' | grep -q ', stripped'"
  check "$program's libraries all depended on" library_packages_depended "$root/usr/bin/$program"
done

# The headless runner: one short run with a fixed seed, in a scratch folder.
mkdir "$work/run"
printf '2\r\n5\r\n100\r\n1000\r\n17\r\n' >"$work/run/vorlex.par"
check "installed vorlex-run finishes a run" \
  bash -c "cd '$work/run' && '$root/usr/bin/vorlex-run' --runs 1 --cells 20"
check "and appends its report" grep -q 'Total Number of Averages     = 1000' "$work/run/vorlex.sav"

check "installed vorlex says its version without a display" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/vorlex" --version)" = "vorlex $version"
check "installed vorlex-run says its version" \
  test "$("$root/usr/bin/vorlex-run" --version)" = "vorlex-run $version"
check "installed vorlex passes the real-window smoke test" \
  "$top/scripts/smoke-window.sh" --build "$root/usr/bin"

# The desktop entry: valid (hints allowed, not warnings), starting the
# installed program with an icon the theme has at every size.
desktop=$root/usr/share/applications/org.vorlex.Vorlex.desktop
desktop_valid() {
  local said
  said=$(desktop-file-validate "$desktop" 2>&1) || { echo "$said"; return 1; }
  [[ -n $said ]] && echo "$said"
  ! grep -q -E ': (error|warning):' <<<"$said"
}
entry() { sed -n "s/^$1=//p" "$desktop"; }
icons_at_every_size() {
  local size missing=0
  for size in 16 22 24 32 48 64 128 256; do
    [[ -f $root/usr/share/icons/hicolor/${size}x${size}/apps/$(entry Icon).png ]] ||
      { echo "no ${size}x${size} icon"; missing=1; }
  done
  return $missing
}
check "desktop entry valid" desktop_valid
check "desktop entry starts the installed program" test -x "$root/usr/bin/$(entry Exec)"
check "desktop entry in the education menus" test "$(entry Categories)" = "Education;Science;Math;"
check "icon at every size" icons_at_every_size

# The metainfo: valid alone and with the rest of the installed tree, for
# this version.
metainfo=$root/usr/share/metainfo/org.vorlex.Vorlex.metainfo.xml
check "metainfo valid" appstreamcli validate --no-net "$metainfo"
check "metainfo valid in the installed tree" appstreamcli validate-tree --no-net "$root"
check "metainfo names this release" grep -q "<release version=\"$version\"" "$metainfo"

# The manual pages render, and groff has nothing to warn of.
page_renders() { # page
  local page=$root/usr/share/man/man1/$1.1.gz warnings rendered
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [[ -z $warnings ]] || { echo "$warnings"; return 1; }
  rendered=$(MANWIDTH=80 man -l "$page" 2>&1) || { echo "$rendered"; return 1; }
  grep -q -x NAME <<<"$rendered"
}
for page in vorlex vorlex-run; do
  check "manual page $page renders cleanly" page_renders "$page"
  check "manual page $page names this version" bash -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q -F '\"VORLEX $version\"'"
done

# The copyright file in the machine-readable format, naming the licence
# the metainfo names; the changelog compressed without a name or time
# stamp (the same bytes from every build), its latest entry this version.
copyright=$root/usr/share/doc/vorlex/copyright
changelog=$root/usr/share/doc/vorlex/changelog.gz
project_license=$(sed -n 's:.*<project_license>\(.*\)</project_license>.*:\1:p' "$metainfo")
check "copyright file in the machine-readable format" \
  grep -q -x 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "copyright file names the metainfo's licence" grep -q -x "License: $project_license" "$copyright"
check "changelog compressed without a name or time stamp" \
  bash -c "[[ \$(head -c 10 '$changelog' | od -An -tx1 | tr -d ' \n') == 1f8b0800000000000203 ]]"
check "changelog's latest entry is this version" \
  test "$(zcat "$changelog" | dpkg-parsechangelog -l - -S Version)" = "$version"

# lintian, where it is installed: its errors fail the package, and so does
# lintian failing to run; its warnings and notes are only shown.
lintian_no_errors() {
  local said status=0
  lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
  said=$(grep -v '^running with root privileges' "$work/lintian.log")
  [[ -n $said ]] && echo "$said"
  [[ $status -eq 0 ]] && ! grep -q '^E: ' <<<"$said"
}
if command -v lintian >/dev/null; then
  check "lintian finds no error" lintian_no_errors
else
  echo "skip: lintian is not installed"
fi

[[ $failures -eq 0 ]] && echo "test-package: ok"
[[ $failures -eq 0 ]]
