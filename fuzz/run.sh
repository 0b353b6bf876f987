#!/bin/bash
# A longer run of the bitmap fuzzer: fuzz/run.sh [SECONDS] (default 600).
# Builds the host configuration's fuzz_bmp, keeps the inputs it finds in
# fuzz/corpus-run (not committed) and reads the committed seeds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
cmake --build "$root/build/host" --target fuzz_bmp -j4
mkdir -p "$root/fuzz/corpus-run"
exec "$root/build/host/fuzz/fuzz_bmp" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 "$root/fuzz/corpus-run" "$root/fuzz/seeds"
