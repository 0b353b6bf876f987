#!/bin/bash
# Starts the demonstration program "TestDemo" on the current X display under
# Wine: the 32-bit deliverable where this machine runs 32-bit Windows
# programs, else the 64-bit build of the same source.
#   demo/run-demo.sh            (after cmake --workflow --preset win32 / win64)
# Environment: VELMORA_WINE_PREFIX (default build/wine, the tests' prefix).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
prefix=${VELMORA_WINE_PREFIX:-$root/build/wine}
if [ -z "${DISPLAY:-}" ]; then
    echo "run-demo.sh: no X display (DISPLAY is not set); the demo window needs one" >&2
    exit 1
fi
arch=win32
if ! "$root/tests/rig/can-run-win32" "$prefix"; then
    arch=win64
    echo "run-demo.sh: this machine cannot run 32-bit Windows programs; starting the 64-bit build" >&2
fi
program=$root/build/$arch/demo/Orvandel.exe
if [ ! -f "$program" ]; then
    echo "run-demo.sh: $program is not built; run: cmake --workflow --preset $arch" >&2
    exit 1
fi
/usr/bin/python3 "$root/demo/gui_prefix.py" "$root/cmake/wine-run" "$prefix" "$arch" --interactive
cd "$(dirname "$program")"
exec "$root/cmake/wine-run" "$prefix" "$arch" "$program"
