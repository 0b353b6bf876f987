"""One process run and measured from outside: its output, exit status,
wall and CPU seconds and peak resident memory.

The figures come from /usr/bin/time (Debian's `time`), which forks the
program itself: a process forked straight from a large Python process
inherits that process's peak resident memory as its own starting peak
(the kernel carries it across exec), so wait4 here would report the
harness's memory rather than the program's.
"""
import os
import subprocess
import tempfile
import time


def run(cmd):
    """(stdout bytes, exit status, wall s, cpu s, peak KiB) of one run of cmd."""
    with tempfile.TemporaryDirectory() as tmp:
        figures = os.path.join(tmp, "figures")
        t0 = time.perf_counter()
        p = subprocess.run(["/usr/bin/time", "-q", "-f", "%U %S %M", "-o", figures] + cmd,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        wall = time.perf_counter() - t0
        with open(figures) as f:
            user, system, peak = f.read().split()[-3:]
    return p.stdout, p.returncode, wall, float(user) + float(system), int(peak)
