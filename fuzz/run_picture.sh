#!/bin/bash
# A longer run of the picture fuzzer: fuzz/run_picture.sh [SECONDS] (default
# 600).  Builds the host configuration's fuzz_picture, keeps the inputs it
# finds in fuzz/corpus-picture-run (not committed) and reads the picture
# test fixtures and the bitmap seeds.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
cmake --build "$root/build/host" --target fuzz_picture -j4
mkdir -p "$root/fuzz/corpus-picture-run"
exec "$root/build/host/fuzz/fuzz_picture" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict="$root/fuzz/picture.dict" \
    "$root/fuzz/corpus-picture-run" "$root/tests/data/pictures" "$root/fuzz/seeds"
