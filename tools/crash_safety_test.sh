#!/usr/bin/env bash
# Kills vorlex-run at random moments, and runs two of them on one results
# file at once: the file must hold only whole reports, each the same as the
# report of an uninterrupted run with the same seed.
set -u
run=${VORLEX_RUN:?path of vorlex-run}
kills=${CRASH_KILLS:-60}
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
report() { if [ "$1" = 0 ]; then echo "ok: $2"; else echo "FAIL: $2"; failures=$((failures + 1)); fi; }

# Bimodal, N 50, 10 cycles a batch, runs of 2000 averages, fixed seed 321.
par=$'3\r\n50\r\n10\r\n2000\r\n321\r\n'
mkdir "$dir/reference" "$dir/killed" "$dir/together"
printf '%s' "$par" > "$dir/reference/vorlex.par"
(cd "$dir/reference" && "$run" --runs 1 --cells 20)
reference=$dir/reference/vorlex.sav

cd "$dir/killed"
printf '%s' "$par" > vorlex.par
for ((i = 0; i < kills; i++)); do
    "$run" --runs 1000000 --cells 20 & pid=$!
    sleep "0.0$((RANDOM % 90 + 10))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
"$run" --runs 1 --cells 20 # the next start cuts off what the last kill tore
# How many reports got out depends on the machine's speed; every one must
# be whole, and the last, uninterrupted start adds at least one.
python3 "$here/split_reports.py" vorlex.sav "$reference" 1
report $? "$kills kills leave only whole, identical reports"

cd "$dir/together"
printf '%s' "$par" > vorlex.par
"$run" --runs 150 --cells 20 & first=$!
"$run" --runs 150 --cells 20 & second=$!
wait "$first"; a=$?
wait "$second"; b=$?
report $((a + b)) "two appending programs both finish"
python3 "$here/split_reports.py" vorlex.sav "$reference" 300
report $? "two programs appending at once tear no report"

echo "$((3 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
