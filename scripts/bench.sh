#!/usr/bin/env bash
# Builds the benchmarks and runs the three reports at every size (small, medium, large, xlarge),
# without and with the 0.5 ms round-trip model. Generated databases are kept in $OPS_BENCH_DATA (default build/bench-data).
# Output: one text file per benchmark and round-trip setting in build/bench-results/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_BUILD_DIR:-$here/build}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target bench_list bench_ledger bench_unreceived bench_collections
export OPS_BENCH_DATA="${OPS_BENCH_DATA:-$build/bench-data}"
out="$build/bench-results"
mkdir -p "$out"
# run <benchmark> <output name> <round trip ms> [arguments...]
run() {
  local b="$1" name="$2" rtt="$3"
  shift 3
  echo "== $name, round trip ${rtt} ms"
  if [ "$rtt" = 0 ]; then
    "$build/bench/$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@" | tee "$out/$name-rtt$rtt.txt"
  else
    OPS_BENCH_RTT_MS=$rtt "$build/bench/$b" "$@" | tee "$out/$name-rtt$rtt.txt"
  fi
}
for b in bench_list bench_ledger bench_unreceived; do
  for rtt in 0 0.5; do
    run "$b" "$b" "$rtt"
  done
done
# xlarge (2,500 projects, ~10 million billing lines): the references and the engines the windows
# use; the per-figure engines would take many minutes there.
for rtt in 0 0.5; do
  OPS_BENCH_SIZES=xlarge run bench_list bench_list-xlarge "$rtt" --benchmark_filter='list_'
  OPS_BENCH_SIZES=xlarge OPS_LEDGER_BENCH_METHODS=setbased run bench_ledger bench_ledger-xlarge "$rtt"
  OPS_BENCH_SIZES=xlarge run bench_unreceived bench_unreceived-xlarge "$rtt" \
    --benchmark_filter='unreceived_grouped_statement|unreceived_run/setbased|unreceived_detail'
done
# the collections reports on xlarge: the trend, the register and the notices' PDF
OPS_BENCH_SIZES=xlarge run bench_collections bench_collections-xlarge 0
