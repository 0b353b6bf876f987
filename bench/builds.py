#!/usr/bin/python3
"""The picture pipeline through each build's exported function, in one run:
libvelmora.so and the 64-bit Velmora.dll under Wine print the benchmark's
4000 x 3000 JPEG and PNG at 576 dots (Floyd-Steinberg) on a loopback
network printer, their processes alternating; then libvelmora.so's
program and Pillow's fastest way, each as a whole process (start-up
included), alternating.  Run by bench/run.sh builds.

  builds.py SO_EXE DLL_EXE WINE_RUN PREFIX DATA_DIR PILLOW_SCRIPT

Targets: the DLL within 1.25x of libvelmora.so (medians of the calls);
libvelmora.so's whole process at least 2.5x faster than Pillow's.  Peak
resident memory of each process is reported (tests/rig/measure.py; the
whole-process times include /usr/bin/time's own start, alike for both).  Exit status 0 when met.
"""
import os
import socket
import statistics
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "rig"))
import measure  # noqa: E402

so_exe, dll_exe, wine_run, prefix, data, pillow = sys.argv[1:7]
ROUNDS, RUNS, WHOLE = 6, 6, 12


def sink():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    s.listen(8)

    def serve():
        while True:
            c, _ = s.accept()
            threading.Thread(target=lambda: [None for _ in iter(lambda: c.recv(1 << 20), b"")], daemon=True).start()

    threading.Thread(target=serve, daemon=True).start()
    return s.getsockname()[1]


port = sink()


def run(cmd):
    """(stdout, wall seconds, peak KiB) of one process."""
    out, status, wall, _, peak = measure.run(cmd)
    if status != 0:
        sys.exit("%s failed" % " ".join(cmd))
    return out.decode(), wall, peak


ok = True
print("Calls of uniPrintPicture, 576 dots, Floyd-Steinberg (ms; %d processes of %d calls each, alternating;"
      " the first call of each process not counted)" % (ROUNDS, RUNS))
print("  %-20s %17s %17s %9s %11s %11s" % ("file", "libvelmora.so", "Velmora.dll", "dll/so", "peak so", "peak dll"))
for name in ("photo_4000x3000.jpg", "photo_4000x3000.png"):
    path = os.path.join(data, name)
    times = {"so": [], "dll": []}
    peaks = {"so": 0, "dll": 0}
    for _ in range(ROUNDS):
        for side, cmd in (("so", [so_exe]), ("dll", [wine_run, prefix, "win64", dll_exe])):
            out, _, peak = run(cmd + ["127.0.0.1", str(port), path, "576", str(RUNS)])
            times[side] += [float(v) for v in out.split()[1:]]
            peaks[side] = max(peaks[side], peak)
    so, dll = statistics.median(times["so"]), statistics.median(times["dll"])
    ratio = dll / so
    print("  %-20s %7.1f / %7.1f %7.1f / %7.1f %8.2fx %8d MB %8d MB" % (
        name, min(times["so"]), so, min(times["dll"]), dll, ratio, peaks["so"] // 1024, peaks["dll"] // 1024))
    ok &= ratio <= 1.25

print("\nWhole processes: one picture at 576 dots (ms, best / median of %d each, alternating)" % WHOLE)
variant = "draft L, grey, box"
for name in ("photo_4000x3000.jpg", "photo_4000x3000.png"):
    path = os.path.join(data, name)
    ours, theirs, pk = [], [], [0, 0]
    for _ in range(WHOLE):
        _, wall, peak = run([so_exe, "127.0.0.1", str(port), path, "576", "1"])
        ours.append(wall * 1000)
        pk[0] = max(pk[0], peak)
        _, wall, peak = run(["/usr/bin/python3", pillow, "once", variant, path, "576"])
        theirs.append(wall * 1000)
        pk[1] = max(pk[1], peak)
    ratio = statistics.median(theirs) / statistics.median(ours)
    print("  %-20s libvelmora.so %6.1f / %6.1f (peak %d MB)   Pillow %6.1f / %6.1f (peak %d MB)   %.2fx faster" % (
        name, min(ours), statistics.median(ours), pk[0] // 1024, min(theirs), statistics.median(theirs),
        pk[1] // 1024, ratio))
    ok &= ratio >= 2.5
sys.exit(0 if ok else 1)
