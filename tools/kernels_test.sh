#!/usr/bin/env bash
# vorlex-run's reports with every variant of the batch that this processor
# runs, chosen by VORLEX_BATCH_KERNEL and VORLEX_NORMAL_MATH: the same bytes
# from each, but for the stamp and the elapsed time.
set -u
run=$(realpath "${VORLEX_RUN:?path of vorlex-run}")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
variants=(portable avx2:library avx2 avx512:library avx512)

# Parameter files: shape, N, RefreshDelay, MaxReplications, seed. Every shape,
# the defaults' cycles of two, an odd N that carries the normal spare from
# cycle to cycle and run to run, and the largest N.
cases=(
  "4 7 37 20000 123"
  "4 2 1000 100000 5"
  "4 100 100 2000 9"
  "1 2 1000 100000 77"
  "2 3 11 5000 31"
  "3 100 250 3000 2"
  "1 5 10 1000 32767"
)
for i in "${!cases[@]}"; do
  read -r shape n delay max seed <<<"${cases[$i]}"
  for v in "${variants[@]}"; do
    out=$dir/$i/${v/:/-}
    mkdir -p "$out"
    printf '%s\r\n' "$shape" "$n" "$delay" "$max" "$seed" > "$out/vorlex.par"
    math=vector
    [[ $v == *:library ]] && math=library
    if ! (cd "$out" && VORLEX_BATCH_KERNEL=${v%%:*} VORLEX_NORMAL_MATH=$math \
            "$run" --runs 2 --cells 40 >/dev/null 2>&1); then
      echo "FAIL: case $i (${cases[$i]}) with $v did not finish"
      failures=$((failures + 1))
    fi
    grep -a -v -e 'Date/Time Stamp' -e 'Elapsed Simulation' "$out/vorlex.sav" > "$out/body"
  done
  for v in "${variants[@]:1}"; do
    if cmp -s "$dir/$i/portable/body" "$dir/$i/${v/:/-}/body"; then
      echo "ok: case $i (${cases[$i]}) $v as portable"
    else
      echo "FAIL: case $i (${cases[$i]}) $v differs from portable"
      failures=$((failures + 1))
    fi
  done
done
# The reports compared are real ones: two runs of the first case, each past
# its 20000 averages.
check_reports=$(grep -a -c 'Total Number of Averages     = 20017' "$dir/0/portable/body")
if [[ $check_reports != 2 ]]; then
  echo "FAIL: the first case's reports are not two runs of 20017 averages"
  failures=$((failures + 1))
fi
echo "$failures failure(s)"
exit $((failures > 0))
