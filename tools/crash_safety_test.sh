#!/usr/bin/env bash
# Kills vorlex-run at random moments, runs two of them on one results file at
# once, and kills one of two again and again while the other appends all
# along: the file must hold only whole reports, each the same as the report
# of an uninterrupted run with the same seed, after every byte of the user's
# that was there before. Prints the figures: kills, appends they cut short
# (a journal left behind), whole reports, torn ones (0), bytes lost (0).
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
mkdir "$dir/reference" "$dir/killed" "$dir/together" "$dir/pair"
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

# One copy killed again and again while another appends all along, in a file
# that starts with bytes of the user's that a guess at torn reports would
# have cut: notes, the start of a report, a blank line, no line end at the end.
cd "$dir/pair"
printf '%s' "$par" > vorlex.par
{ printf 'my notes\r\n\r\n'; head -c 700 "$reference"; printf '\r\n\r\nmore notes'; } > user-bytes
cp user-bytes vorlex.sav
"$run" --runs 1000000 --cells 20 & steady=$!
journals=0
for ((i = 0; i < kills; i++)); do
    "$run" --runs 1000000 --cells 20 & pid=$!
    sleep "0.0$((RANDOM % 90 + 10))"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    # A journal left: an append of the killed copy cut short (or one of the
    # other's under way).
    [ -e vorlex.sav-journal ] && journals=$((journals + 1))
done
kill -TERM "$steady"
wait "$steady"; code=$?
report $((code != 130)) "the copy appending all along outlives $kills kills of the other"
"$run" --runs 1 --cells 20 # the last start rolls back what the last kill tore
size=$(stat -c %s user-bytes)
tail -c "+$((size + 1))" vorlex.sav > reports
head -c "$size" vorlex.sav | cmp -s - user-bytes
lost=$?
report "$lost" "no byte of the user's is lost"
whole=$(python3 "$here/split_reports.py" reports "$reference" 1)
report $? "and after it only whole, identical reports"
echo "figures: $kills kills of one copy while another appended; $journals left a journal;" \
  "${whole:-0}; torn reports: $( [ "$whole" ] && echo 0 || echo 'some'); bytes of the user's lost:" \
  "$( [ "$lost" = 0 ] && echo 0 || echo 'some')"

echo "$((6 - failures)) passed, $failures failed"
[ "$failures" = 0 ]
