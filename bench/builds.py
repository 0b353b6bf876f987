#!/usr/bin/python3
"""The picture pipeline through each build's exported function, in one run:
libvelmora.so and the 64-bit Velmora.dll under Wine print the benchmark's
4000 x 3000 JPEG and PNG at 576 dots (Floyd-Steinberg) on a loopback
network printer, their processes alternating; then libvelmora.so's
program and Pillow's fastest way, each as a whole process (start-up
included), alternating.  Run by bench/run.sh builds.

  builds.py SO_EXE DLL_EXE WINE_RUN PREFIX DATA_DIR PILLOW_SCRIPT

Targets: the DLL within 1.25x of libvelmora.so (medians of the calls);
libvelmora.so's whole process at least 2.5x faster than Pillow's (CPU
time, user + system, start-up included; the wall time is printed too).  Peak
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
    """(stdout, wall seconds, peak KiB, CPU seconds) of one process."""
    out, status, wall, cpu, peak = measure.run(cmd)
    if status != 0:
        sys.exit("%s failed" % " ".join(cmd))
    return out.decode(), wall, peak, cpu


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
            out, _, peak, _ = run(cmd + ["127.0.0.1", str(port), path, "576", str(RUNS)])
            times[side] += [float(v) for v in out.split()[1:]]
            peaks[side] = max(peaks[side], peak)
    so, dll = statistics.median(times["so"]), statistics.median(times["dll"])
    ratio = dll / so
    print("  %-20s %7.1f / %7.1f %7.1f / %7.1f %8.2fx %8d MB %8d MB" % (
        name, min(times["so"]), so, min(times["dll"]), dll, ratio, peaks["so"] // 1024, peaks["dll"] // 1024))
    ok &= ratio <= 1.25

print("\nWhole processes: one picture at 576 dots, start-up included (ms, best / median of %d each, alternating;"
      " wall time and CPU time, user + system)" % WHOLE)
variant = "draft L, grey, box"
for name in ("photo_4000x3000.jpg", "photo_4000x3000.png"):
    path = os.path.join(data, name)
    ours, theirs, pk = {"wall": [], "cpu": []}, {"wall": [], "cpu": []}, [0, 0]
    for _ in range(WHOLE):
        for side, cmd, i in ((ours, [so_exe, "127.0.0.1", str(port), path, "576", "1"], 0),
                             (theirs, ["/usr/bin/python3", pillow, "once", variant, path, "576"], 1)):
            _, wall, peak, cpu = run(cmd)
            side["wall"].append(wall * 1000)
            side["cpu"].append(cpu * 1000)
            pk[i] = max(pk[i], peak)
    ratios = {k: statistics.median(theirs[k]) / statistics.median(ours[k]) for k in ("wall", "cpu")}
    for k in ("wall", "cpu"):
        print("  %-20s %-4s libvelmora.so %6.1f / %6.1f   Pillow %6.1f / %6.1f   %.2fx faster" % (
            name, k, min(ours[k]), statistics.median(ours[k]), min(theirs[k]), statistics.median(theirs[k]),
            ratios[k]))
    print("  %-20s peak libvelmora.so %d MB, Pillow %d MB" % (name, pk[0] // 1024, pk[1] // 1024))
    # CPU time: on a shared machine the wall time of a short process is
    # mostly the scheduler's.
    ok &= ratios["cpu"] >= 2.5
sys.exit(0 if ok else 1)
