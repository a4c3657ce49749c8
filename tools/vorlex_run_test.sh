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
# Waits until the process has its handlers of SIGHUP, SIGINT and SIGTERM.
wait_for_handlers() {
  while kill -0 "$1" 2>/dev/null; do
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status")
    (( (0x$mask & 0x4003) == 0x4003 )) && return 0
    sleep 0.01
  done
  return 1
}
# Waits until the file holds the text, while the process $3 lives.
wait_for_text() {
  until grep -q "$2" "$1" 2>/dev/null; do
    kill -0 "$3" 2>/dev/null || return 1
    sleep 0.01
  done
}

check "--help exits 0" test "$(status "$run" --help)" = 0
check "unknown option exits 2" test "$(status "$run" --bogus)" = 2
check "bad cell count exits 2" test "$(status "$run" --cells 30)" = 2
check "zero runs exits 2" test "$(status "$run" --runs 0)" = 2
check "usage error is one line" test "$("$run" --runs x 2>&1 >/dev/null | wc -l)" = 1

# An answer that cannot be written: status 1 and the reason.
for option in --help --version; do
  for target in /dev/full closed; do
    if [ "$target" = closed ]; then said=$("$run" "$option" 2>&1 >&-); code=$?; reason='Bad file descriptor'
    else said=$("$run" "$option" 2>&1 >/dev/full); code=$?; reason='No space left on device'; fi
    check "$option with standard output $target exits 1 (status $code)" test "$code" = 1
    check "and says why" test "$said" = "vorlex-run: cannot write to standard output: $reason"
  done
done

# A small fixed-seed run: 1000 averages of 5 with 20 cells, twice.
printf '2\r\n5\r\n100\r\n1000\r\n17\r\n' > vorlex.par
check "two runs exit 0" test "$(status "$run" --runs 2 --cells 20)" = 0
check "two reports appended" test "$(grep -c 'Date/Time Stamp' vorlex.sav)" = 2
check "1000 averages each" test "$(grep -c 'Total Number of Averages     = 1000' vorlex.sav)" = 2
check "20 cell rows" grep -q $'^20  -5.0000 ' vorlex.sav
# With a fixed seed the two runs are identical but for the stamp and time.
body() { grep -av -e 'Date/Time Stamp' -e 'Elapsed Simulation' vorlex.sav | tr -d '\r'; }
half=$(( $(body | wc -l) / 2 ))
check "fixed seed repeats" test "$(body | head -n "$half" | md5sum)" = "$(body | tail -n "$half" | md5sum)"

# Numbers that cannot be written end the runs with status 1 and the reason.
for format in --json --csv; do
  said=$("$run" --cells 20 "$format" 2>&1 >/dev/full); code=$?
  check "$format into a full disk exits 1 (status $code)" test "$code" = 1
  check "and says why" test "$said" = "vorlex-run: cannot write the numbers to standard output: No space left on device"
done
rm -f vorlex.sav

# A chart whose folder is missing fails before the runs, not after them (these
# would take hours), and leaves no report, since nothing ran.
printf '1\r\n100\r\n10000\r\n2000000000\r\n3\r\n' > vorlex.par
said=$(timeout 60 "$run" --chart nodir/x.svg 2>&1); code=$?
check "a chart in a missing folder exits 1 at once (status $code)" test "$code" = 1
check "and says why" test "$said" = "vorlex-run: cannot write the chart nodir/x.svg: No such file or directory"
check "and appends no report" test ! -e vorlex.sav

# A results file that cannot be opened: status 1 and a message.
rm -f vorlex.sav && mkdir vorlex.sav
check "unopenable results file exits 1" test "$(status "$run")" = 1
check "and says so" sh -c "'$run' 2>&1 | grep -q 'cannot open vorlex.sav'"
rmdir vorlex.sav

# Not a regular file: a device, or a pipe that would block the open and every
# write, is an error with a message.
ln -s /dev/full vorlex.sav
check "a device as results file exits 1" test "$(status "$run")" = 1
check "and says why" sh -c "'$run' 2>&1 | grep -q 'cannot open vorlex.sav for appending: not a regular file'"
rm vorlex.sav && mkfifo vorlex.sav
check "a pipe as results file exits 1 at once" test "$(status timeout 60 "$run")" = 1
rm vorlex.sav
# A pipe as parameter file counts as none and blocks nothing.
rm -f vorlex.par && mkfifo vorlex.par && mkdir vorlex.sav
check "a pipe as parameter file blocks nothing" test "$(status timeout 60 "$run")" = 1
rm vorlex.par && rmdir vorlex.sav

# A standard stream the caller closed: the results file must not open with
# its number and take what is meant for it, and a write to it fails.
printf 'notes\r\n' > vorlex.sav
printf '1\r\n2\r\n1000\r\n1000\r\n0\r\n' > vorlex.par
"$run" --runs 2 --csv >&- 2>/dev/null; code=$?
check "--csv with standard output closed exits 1" test "$code" = 1
check "and writes no numbers into the results file" test "$(grep -ac '^Run,' vorlex.sav)" = 0
check "which keeps what it had" test "$(head -n 1 vorlex.sav)" = $'notes\r'
"$run" --json >/dev/full 2>&-; code=$?
check "a failure with standard error closed exits 1" test "$code" = 1
check "and writes no message into the results file" test "$(grep -ac 'vorlex-run' vorlex.sav)" = 0
rm -f vorlex.sav

# A report that cannot be written says why, in the system's words; nothing
# of it stays.
printf '2\r\n5\r\n100\r\n1000\r\n17\r\n' > vorlex.par
message=$( (trap '' XFSZ; ulimit -f 1; "$run" --cells 20) 2>&1 >/dev/null); code=$?
check "a file size limit exits 1" test "$code" = 1
check "and says why" test "$message" = "vorlex-run: could not write the report to vorlex.sav: File too large"
check "and leaves nothing" test ! -s vorlex.sav
rm -f vorlex.sav
# The same with SIGXFSZ left to end the process: the program ignores it
# itself.
message=$( (ulimit -f 1; env --default-signal=XFSZ "$run" --cells 20) 2>&1 >/dev/null); code=$?
check "a file size limit without the signal ignored exits 1 (status $code)" test "$code" = 1
check "and says why" test "$message" = "vorlex-run: could not write the report to vorlex.sav: File too large"
check "and leaves nothing" test ! -s vorlex.sav
rm -f vorlex.sav

# Ctrl-C, SIGTERM and SIGHUP end the run without a partial report.
printf '1\r\n100\r\n10000\r\n2000000000\r\n3\r\n' > vorlex.par
for signal in INT TERM HUP; do
  "$run" & pid=$!
  wait_for_handlers "$pid"
  kill -"$signal" "$pid"
  wait "$pid"; code=$?
  check "SIG$signal exits 130" test "$code" = 130
  check "and leaves no partial report" test ! -s vorlex.sav
done

# The progress bar counts the averages really made: a run ends with the first
# batch of 10000 that reaches 1000, so 100000 runs make 1000000000 averages.
printf '1\r\n100\r\n10000\r\n1000\r\n3\r\n' > vorlex.par
script -qfec "echo \$\$ > pid; exec '$run' --runs 100000" /dev/null </dev/null >progress 2>&1 &
shell=$!
wait_for_text progress ' averages' "$shell"
kill -INT "$(cat pid)"
wait "$shell"
check "progress counts whole batches" grep -q '/1000000000 averages' progress
# At any width the line fits in the terminal, its last column left free: a
# line that wrapped would leave a row behind at each update.
for columns in 80 40 20; do
  rm -f pid progress
  script -qfec "stty cols $columns; echo \$\$ > pid; exec '$run' --runs 100000" /dev/null \
    </dev/null >progress 2>&1 &
  shell=$!
  wait_for_text progress '%' "$shell"
  kill -INT "$(cat pid)"
  wait "$shell"
  widest=$(tr '\r' '\n' < progress | sed 's/\x1b\[K//g' | awk '{ if (length > w) w = length } END { print w + 0 }')
  check "progress fits $columns columns (widest line $widest)" test "$widest" -gt 0 -a "$widest" -lt "$columns"
done
rm -f vorlex.sav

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
# A new chart in a folder that takes no new file fails before the runs; a
# chart file already there is rewritten in place.
: > ro/vorlex.sav && : > ro/x.svg
[ "$(id -u)" = 0 ] && chown -R nobody ro
chmod 555 ro
said=$(cd ro && $as_user "$run" --chart y.svg 2>&1); code=$?
check "a new chart in a read-only folder exits 1 (status $code)" test "$code" = 1
check "and says why" test "$said" = "vorlex-run: cannot write the chart y.svg: Permission denied"
check "and appends no report" test ! -s ro/vorlex.sav
check "a chart there to rewrite exits 0" test "$(cd ro && status $as_user "$run" --chart x.svg)" = 0
check "and is written" grep -q '<svg' ro/x.svg
chmod 755 ro

echo "$((61 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
