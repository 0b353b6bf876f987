#!/bin/bash
# Builds a benchmark optimised and without sanitizers (build/bench), writes
# its inputs there with Pillow, and prints its figures against the baseline
# measured in the same run.  Usage: bench/run.sh [images|pictures]
#   images    (default) bitmap conversion times against a memcpy of each
#             file and against Pillow
#   pictures  the picture pipeline's times and peak memory against Pillow's
#   markup    a 200-line receipt markup laid out and composed: time and peak
#             memory, against converting its text alone
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
case "${1:-images}" in
    images) target=velmora_bench make=make_bench_images.py baseline=pillow_baseline.py ;;
    pictures) target=velmora_bench_pictures make=make_bench_pictures.py baseline=pillow_pictures.py ;;
    markup) target=velmora_bench_markup make="" baseline="" ;;
    *) echo "usage: bench/run.sh [images|pictures|markup]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "$target" -j4
if [ -z "$make" ]; then exec "$build/bench/$target"; fi
/usr/bin/python3 "$root/bench/$make" "$build/data"
exec "$build/bench/$target" "$build/data" "$root/bench/$baseline"
