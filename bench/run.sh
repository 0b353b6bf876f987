#!/bin/bash
# Builds the benchmark optimised and without sanitizers (build/bench),
# writes its bitmaps there with Pillow, and prints the conversion times
# against a memcpy of each file and against Pillow.  Usage: bench/run.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target velmora_bench -j4
/usr/bin/python3 "$root/bench/make_bench_images.py" "$build/data"
exec "$build/bench/velmora_bench" "$build/data" "$root/bench/pillow_baseline.py"
