#!/bin/bash
# Builds the picture benchmark optimised and without sanitizers
# (build/bench), writes its pictures there with Pillow, and prints the
# pipeline's times and peak memory against Pillow's.  Usage:
# bench/run_pictures.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target velmora_bench_pictures -j4
/usr/bin/python3 "$root/bench/make_bench_pictures.py" "$build/data"
exec "$build/bench/velmora_bench_pictures" "$build/data" "$root/bench/pillow_pictures.py"
