#!/usr/bin/env bash
# The windowed program's --help and --version from the outside: answered
# with status 0 and without a display, touching no file; a write that fails
# gives status 1 and says why.
#   ui/command_line_test.sh PATH-OF-VORLEX VERSION
set -u
program=$(realpath "${1:?path of vorlex}")
version=${2:?the project version}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
# No display at all: an answer that needed one would fail or run unseen.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30 "$program" "$@"; }

for option in --help -h; do
    run "$option" >out 2>err; status=$?
    check "$option exits 0 without a display (status $status)" test "$status" = 0
    check "$option writes nothing to standard error" test ! -s err
    for mention in 'usage: vorlex' --pace --help --version vorlex.par vorlex.sav VORLEX_SCALE DISPLAY \
        'Exit status' vorlex-run; do
        check "$option mentions $mention" grep -q -F -- "$mention" out
    done
done

run --version >out 2>err; status=$?
check "--version exits 0 without a display (status $status)" test "$status" = 0
check "--version prints the project's version" test "$(cat out)" = "vorlex $version"

check "the answers touch no file" test "$(ls)" = "$(printf 'err\nout')"

run --help >/dev/full 2>err; status=$?
check "--help into a full disk exits 1 (status $status)" test "$status" = 1
check "and says why" grep -q 'cannot write to standard output: No space left on device' err
run --version >/dev/full 2>err; status=$?
check "--version into a full disk exits 1 (status $status)" test "$status" = 1

run --version >&- 2>err; status=$?
check "--version with standard output closed exits 1 (status $status)" test "$status" = 1
check "and says why" grep -q 'cannot write to standard output: Bad file descriptor' err

# Started with standard output and error closed, the program must not let its
# connection to the display take their numbers, where its messages would go.
if command -v xvfb-run >/dev/null; then
    rm -f fds
    xvfb-run -a -s "-nolisten tcp" bash -c 'env --default-signal=XFSZ "$0" >&- 2>&- & pid=$!
        # The display connection is open once the window is mapped.
        until xwininfo -root -tree 2>/dev/null | grep -q "Central-Limit-Theorem Simulator"; do
            kill -0 $pid 2>/dev/null || exit 1
            sleep 0.05
        done
        readlink /proc/$pid/fd/1 /proc/$pid/fd/2 > fds
        awk "/^SigIgn:/ { print \$2 }" /proc/$pid/status > ignored
        kill $pid; wait $pid' "$program"
    check "with standard output and error closed they hold /dev/null" \
        test "$(cat fds 2>/dev/null)" = $'/dev/null\n/dev/null'
    # Past a file size limit a write must fail and be told, not end the run.
    check "and it ignores SIGXFSZ itself" test $(( 0x$(cat ignored 2>/dev/null || echo 0) & 0x1000000 )) != 0
fi

[[ $failures -eq 0 ]]
