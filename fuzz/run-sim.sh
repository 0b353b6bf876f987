#!/bin/bash
# A longer run of the virtual printer's fuzzers: fuzz/run-sim.sh [SECONDS]
# [small|limits] (default 600 s, the printer's own limits).  Builds the
# host configuration's fuzzer, keeps the inputs it finds (and any crash)
# in build/host/sim/fuzz-run-KIND and reads the committed seed jobs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
kind=${2:-limits}
case $kind in
    small) target=sim_fuzzer ;;
    limits) target=sim_fuzzer_limits ;;
    *) echo "usage: $0 [SECONDS] [small|limits]" >&2; exit 2 ;;
esac
cmake --build "$root/build/host" --target "$target" -j4
run=$root/build/host/sim/fuzz-run-$kind
mkdir -p "$run/corpus"
exec "$root/build/host/sim/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -max_len=8192 \
    -print_final_stats=1 "-artifact_prefix=$run/" "$run/corpus" "$root/sim/fuzz-seeds"
