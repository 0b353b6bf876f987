#!/usr/bin/python3
"""One picture decoder in every build: libvelmora.so, the 64-bit and the
32-bit DLL (under Wine) print every picture fixture with the same bytes,
and each hostile file (tests/data/make_hostile.py) gives the same code in
every build, within bounded work and memory.

  picture_builds.py WORK NATIVE_EXE WIN32_EXE WIN64_EXE WINE_RUN PREFIX FIXTURES

The *_EXE are tests/e2e/picture_print.c built against each library; a
Windows build that is not built (or a 32-bit one this machine cannot run)
is left out and said so.  The programs send to a loopback TCP peer of this
script, which keeps each connection's length and SHA-256.

Hostile files: one process per file, whose CPU time and peak resident
memory (tests/rig/measure.py) are compared with the same program printing a tiny picture:
the file may add at most 2 s of CPU (20 s for a 32-bit program under
user-mode emulation) and 200 MB.
"""
import glob
import hashlib
import json
import os
import socket
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "data"))
import make_hostile  # noqa: E402

sys.path.insert(0, os.path.join(HERE, "..", "rig"))
import measure  # noqa: E402

work, native, win32, win64, wine_run, prefix, fixtures = sys.argv[1:8]
os.makedirs(work, exist_ok=True)
hostile_dir = os.path.join(work, "hostile")
make_hostile.main(hostile_dir)

# The jobs each fixture is printed with: width, tone, band rows.
JOBS = [(0, 0, 0), (100, 1, 16), (576, 2, 64), (37, 3, 5)]
# Hostile files at 576 dots with error diffusion, and the code each gives.
HOSTILE = [
    ("gif_no_colour_table.gif", -5),
    ("gif_200_frames_4096.gif", 1),
    ("png_bad_ihdr_crc.png", -5),
    ("png_bad_idat_crc.png", -5),
    ("png_bad_adler32.png", 1),
    ("png_index_past_palette.png", 1),
    ("png_16384x16384.png", 1),
    ("jpeg_10000_scans.jpg", -7),
    ("png_1x6400.png", -7),
]
HOSTILE_JOB = (576, 1, 0)
CPU_LIMIT, RSS_LIMIT_KB = 2.0, 200 * 1024


class Peer:
    """Accepts connections one after another; keeps (length, sha256) of each."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.got = []
        self.lock = threading.Lock()
        threading.Thread(target=self.run, daemon=True).start()

    def run(self):
        while True:
            conn, _ = self.sock.accept()
            h, n = hashlib.sha256(), 0
            with conn:
                while True:
                    b = conn.recv(1 << 20)
                    if not b:
                        break
                    h.update(b)
                    n += len(b)
            with self.lock:
                self.got.append((n, h.hexdigest()[:16]))

    def take(self, count):
        """The next `count` connections (they may still be ending)."""
        for _ in range(600):
            with self.lock:
                if len(self.got) >= count:
                    got, self.got = self.got[:count], self.got[count:]
                    return got
            threading.Event().wait(0.05)
        sys.exit("the peer saw %d connections, expected %d" % (len(self.got), count))


peer = Peer()
builds = [("libvelmora.so", [native])]
for arch, exe in (("win64", win64), ("win32", win32)):
    if not os.path.exists(exe):
        print("%s: not built (%s), left out" % (arch, exe))
        continue
    if arch == "win32" and subprocess.run([os.path.join(HERE, "..", "rig", "can-run-win32"), prefix]).returncode:
        print("win32: this machine cannot run 32-bit Windows programs, left out")
        continue
    builds.append((arch, [wine_run, prefix, arch, exe]))

def emulated():
    """Whether 32-bit programs run under the user-mode emulator (./kit)."""
    try:
        with open("/proc/sys/fs/binfmt_misc/qemu-i386") as f:
            return f.readline().strip() == "enabled"
    except OSError:
        return False




def run(cmd, job, files):
    """Runs the program on files; returns (codes, CPU s, peak KiB)."""
    args = cmd + ["127.0.0.1", str(peer.port)] + [str(v) for v in job] + files
    out, status, _, cpu, peak = measure.run(args)
    codes = [int(v) for v in out.split()]
    if status != 0 or len(codes) != len(files):
        sys.exit("%s ended with %d after %d of %d files" % (" ".join(args[:4]), status, len(codes), len(files)))
    return codes, cpu, peak


failures = []
pictures = sorted(glob.glob(os.path.join(fixtures, "*.*")))
results = {}
for name, cmd in builds:
    mine = {}
    for job in JOBS:
        codes, _, _ = run(cmd, job, pictures)
        got = peer.take(len(pictures))
        for f, code, sent in zip(pictures, codes, got):
            mine["%s %s" % (os.path.basename(f), job)] = [code] + list(sent)
    results[name] = mine
    printed = sum(1 for v in mine.values() if v[0] == 1)
    print("%s: %d fixtures x %d jobs, %d printed" % (name, len(pictures), len(JOBS), printed))
reference = results["libvelmora.so"]
for name, mine in results.items():
    for key, value in reference.items():
        if mine.get(key) != value:
            failures.append("%s: %s gives %s, libvelmora.so %s" % (name, key, mine.get(key), value))

# Hostile files, one process each.
table = {}
small = os.path.join(fixtures, "png_grey1.png")
for name, cmd in builds:
    cpu_limit = CPU_LIMIT * (10 if name == "win32" and emulated() else 1)
    _, base_cpu, base_peak = run(cmd, HOSTILE_JOB, [small])
    peer.take(1)
    for f, want in HOSTILE + [("pixel", -7)]:
        job = (46336, 0, 0) if f == "pixel" else HOSTILE_JOB
        path = f if f == "pixel" else os.path.join(hostile_dir, f)
        codes, cpu_all, peak = run(cmd, job, [path])
        sent = peer.take(1)
        cpu = cpu_all - base_cpu
        rss = peak - base_peak
        table.setdefault(f, {})[name] = {"code": codes[0], "cpu_s": round(cpu_all, 3),
                                         "cpu_extra_s": round(cpu, 3), "peak_mb": peak // 1024,
                                         "peak_extra_mb": rss // 1024, "sent": sent[0][0]}
        if codes[0] != want:
            failures.append("%s: %s gives %d, expected %d" % (name, f, codes[0], want))
        if cpu > cpu_limit:
            failures.append("%s: %s took %.2f s of CPU beyond the baseline (limit %.0f)" % (name, f, cpu, cpu_limit))
        if rss > RSS_LIMIT_KB:
            failures.append("%s: %s took %d MB beyond the baseline (limit 200)" % (name, f, rss // 1024))

print("hostile files at 576 dots: code, CPU s (beyond a tiny picture's run), peak MB (beyond it), bytes sent")
for f, per in table.items():
    print("  %-28s %s" % (f, "  ".join("%s %d %.2f (%+.2f) %d (%+d) %d" % (
        b, v["code"], v["cpu_s"], v["cpu_extra_s"], v["peak_mb"], v["peak_extra_mb"], v["sent"]) for b, v in per.items())))
with open(os.path.join(work, "results.json"), "w") as out:
    json.dump({"fixtures": results, "hostile": table}, out, indent=1, sort_keys=True)
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
