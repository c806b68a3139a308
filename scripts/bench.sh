#!/usr/bin/env bash
# Builds the benchmarks and runs the three reports at every size, without and with the 0.5 ms
# round-trip model. Generated databases are kept in $OPS_BENCH_DATA (default build/bench-data).
# Output: one text file per benchmark and round-trip setting in build/bench-results/.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${OPS_BUILD_DIR:-$here/build}"

bash "$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$(nproc)" --target bench_list bench_ledger bench_unreceived
export OPS_BENCH_DATA="${OPS_BENCH_DATA:-$build/bench-data}"
out="$build/bench-results"
mkdir -p "$out"
for b in bench_list bench_ledger bench_unreceived; do
  for rtt in 0 0.5; do
    echo "== $b, round trip ${rtt} ms"
    if [ "$rtt" = 0 ]; then
      "$build/bench/$b" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true | tee "$out/$b-rtt$rtt.txt"
    else
      OPS_BENCH_RTT_MS=$rtt "$build/bench/$b" | tee "$out/$b-rtt$rtt.txt"
    fi
  done
done
