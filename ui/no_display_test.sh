#!/usr/bin/env bash
# The windowed program where there is no display to open a window on: it
# must end at once with status 1 and say why, not run unseen off screen,
# and leave no results file behind.
#   ui/no_display_test.sh PATH-OF-VORLEX
set -u
program=$(realpath "${1:?path of vorlex}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}

# A display number no X server of this machine listens on.
free=900
while [[ -e /tmp/.X11-unix/X$free ]]; do free=$((free + 1)); done

for display in unset ":$free"; do
    what="DISPLAY $display"
    if [[ $display == unset ]]; then setting=(-u DISPLAY); else setting=(DISPLAY="$display"); fi
    rm -f vorlex.sav said
    # The time limit only bounds a failure: the program ends by itself.
    env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${setting[@]}" XDG_RUNTIME_DIR="$dir" \
        timeout 30 "$program" 2>said
    status=$?
    check "$what: exits with 1 (status $status)" test "$status" = 1
    check "$what: says it cannot open the display" grep -q 'cannot open the display' said
    check "$what: names DISPLAY" grep -q 'DISPLAY' said
    check "$what: leaves no results file" test ! -e vorlex.sav
done

[[ $failures -eq 0 ]]
