#!/usr/bin/env bash
# vorlex-run from the outside: options, exit statuses and the reports it
# appends, in a scratch directory.
set -u
run=$(realpath "${VORLEX_RUN:?path of vorlex-run}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
failures=0
check() { # description, then a command that must succeed
    local what=$1; shift
    if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
status() { "$@" >/dev/null 2>&1; echo $?; }

check "--help exits 0" test "$(status "$run" --help)" = 0
check "unknown option exits 2" test "$(status "$run" --bogus)" = 2
check "bad cell count exits 2" test "$(status "$run" --cells 30)" = 2
check "zero runs exits 2" test "$(status "$run" --runs 0)" = 2
check "usage error is one line" test "$("$run" --runs x 2>&1 >/dev/null | wc -l)" = 1

# A small fixed-seed run: 1000 averages of 5 with 20 cells, twice.
printf '2\r\n5\r\n100\r\n1000\r\n17\r\n' > vorlex.par
check "two runs exit 0" test "$(status "$run" --runs 2 --cells 20)" = 0
check "two reports appended" test "$(grep -c 'Date/Time Stamp' vorlex.sav)" = 2
check "1000 averages each" test "$(grep -c 'Total Number of Averages     = 1000' vorlex.sav)" = 2
check "20 cell rows" grep -q $'^20  -5.0000 ' vorlex.sav
# With a fixed seed the two runs are identical but for the stamp and time.
body() { grep -v -e 'Date/Time Stamp' -e 'Elapsed Simulation' vorlex.sav | tr -d '\r'; }
half=$(( $(body | wc -l) / 2 ))
check "fixed seed repeats" test "$(body | head -n "$half" | md5sum)" = "$(body | tail -n "$half" | md5sum)"

# A results file that cannot be opened: status 1 and a message.
rm -f vorlex.sav && mkdir vorlex.sav
check "unopenable results file exits 1" test "$(status "$run")" = 1
check "and says so" sh -c "'$run' 2>&1 | grep -q 'cannot open vorlex.sav'"
rmdir vorlex.sav

# A full disk: status 1, nothing appended.
ln -s /dev/full vorlex.sav
check "full disk exits 1" test "$(status "$run")" = 1
rm vorlex.sav

# Ctrl-C ends the run without a partial report.
printf '1\r\n100\r\n10000\r\n2000000000\r\n3\r\n' > vorlex.par
"$run" & pid=$!
sleep 0.5
kill -INT "$pid"
wait "$pid"; code=$?
check "interrupt exits 130" test "$code" = 130
check "no partial report" test ! -s vorlex.sav

# Permission cases, as an unprivileged user (root ignores permission bits):
# a read-only results file and a read-only directory both give status 1 and
# leave what was there.
as_user="bash $(dirname "$0")/../scripts/as-unprivileged.sh"
mkdir ro && printf '2\r\n5\r\n100\r\n1000\r\n17\r\n' > ro/vorlex.par
printf 'earlier\r\n' > ro/vorlex.sav && chmod 444 ro/vorlex.sav
[ "$(id -u)" = 0 ] && chown -R nobody ro && chmod 755 "$dir"
check "read-only results file exits 1" test "$(cd ro && status $as_user "$run")" = 1
check "and keeps its contents" test "$(cat ro/vorlex.sav)" = $'earlier\r'
rm -f ro/vorlex.sav && chmod 555 ro
check "read-only directory exits 1" test "$(cd ro && status $as_user "$run")" = 1
chmod 755 ro

echo "$((16 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
