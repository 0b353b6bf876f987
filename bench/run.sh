#!/bin/bash
# Builds a benchmark optimised and without sanitizers (build/bench), writes
# its inputs there with Pillow, and prints its figures against the baseline
# measured in the same run.  Usage: bench/run.sh [images|pictures|text|builds|markup]
#   images    (default) bitmap conversion times against a memcpy of each
#             file and against Pillow
#   pictures  the picture pipeline's times and peak memory against Pillow's
#   text      the peak memory a 64 MiB text adds in PrintTextUtf8, against
#             the text's size (libvelmora.so, printing to a FIFO read by cat)
#   builds    the picture exports of libvelmora.so and of the 64-bit DLL
#             under Wine, alternating, and whole processes against Pillow's
#             (builds the win64 preset; bench/builds.py)
#   markup    a 200-line receipt markup laid out and composed: time and peak
#             memory, against converting its text alone
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/bench"
case "${1:-images}" in
    images) target=velmora_bench make=make_bench_images.py baseline=pillow_baseline.py ;;
    pictures) target=velmora_bench_pictures make=make_bench_pictures.py baseline=pillow_pictures.py ;;
    text) target=velmora_text_memory ;;
    builds) target=bench_picture_runs make=make_bench_pictures.py ;;
    markup) target=velmora_bench_markup make="" baseline="" ;;
    *) echo "usage: bench/run.sh [images|pictures|text|builds|markup]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DVELMORA_SANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target "$target" -j4
if [ "$target" = velmora_text_memory ]; then
    fifo="$build/text-printer"
    rm -f "$fifo" && mkfifo "$fifo"
    trap 'rm -f "$fifo"' EXIT
    for codePage in 0 936 1252; do  # 0: the baseline, no call
        cat "$fifo" >/dev/null &        # the printer: reads until the program closes it
        sleep 0.2
        /usr/bin/time -f "  whole process: peak resident %M KB" "$build/bench/$target" "$fifo" 64 "$codePage"
        wait
    done
    exit 0
fi
if [ -z "$make" ]; then exec "$build/bench/$target"; fi
/usr/bin/python3 "$root/bench/$make" "$build/data"
if [ "${1:-}" = builds ]; then
    # The same program against the 64-bit DLL (Release, as the win64 preset
    # builds it), with the DLL beside it.
    cmake --preset win64 >/dev/null
    cmake --build --preset win64 --target velmora_implib -j4
    mkdir -p "$build/win64"
    x86_64-w64-mingw32-gcc-posix -O2 -I"$root/Velmora/include" "$root/bench/picture_runs.c" \
        "$root/build/win64/Velmora/libVelmora.dll.a" -static -o "$build/win64/picture_runs.exe"
    cp "$root/build/win64/Velmora/Velmora.dll" "$build/win64/"
    "$root/cmake/wine-run" "$root/build/wine" prepare >/dev/null
    exec /usr/bin/python3 "$root/bench/builds.py" "$build/bench/bench_picture_runs" "$build/win64/picture_runs.exe" \
        "$root/cmake/wine-run" "$root/build/wine" "$build/data" "$root/bench/pillow_pictures.py"
fi
exec "$build/bench/$target" "$build/data" "$root/bench/$baseline"
