#!/usr/bin/python3
"""The sample receipt and label of examples/, built natively against
libvelmora.so, print on the virtual printer exactly what the Windows builds
print: the same pages, byte for byte.

  native_examples.py SIM RECEIPT LABEL LOGO WORKDIR REFERENCE...

Each REFERENCE is a directory holding the pictures a Windows build's run
of the same programs gave (receipt-0001.png, label-0002-1.png), such as
the main job's out/win64 or the pictures under docs/ (named
sample-receipt.png and sample-label.png there).
"""
import filecmp
import os
import shutil
import subprocess
import sys
import time

sim, receipt, label, logo, work = sys.argv[1:6]
references = sys.argv[6:]
BOUND = 60  # seconds for the whole run

shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
out = os.path.join(work, "out")
printer = subprocess.Popen([sim, "--listen", "0", "--out", out, "--jobs", "2", "--idle-timeout", "10"],
                           stdout=subprocess.PIPE, text=True)
failures = []
try:
    first = printer.stdout.readline().strip()
    if not first.startswith("listening on 127.0.0.1:"):
        sys.exit("the virtual printer did not start: %r" % first)
    port = first.rsplit(":", 1)[1]
    # One job each, in the order of the main job: the receipt, then the label.
    for program in (receipt, label):
        run = subprocess.run([program, "127.0.0.1", port, logo], capture_output=True, text=True, timeout=BOUND)
        if run.returncode != 0 or run.stderr:
            failures.append("%s: exit %d, %s" % (os.path.basename(program), run.returncode, run.stderr.strip()))
    printer.wait(timeout=BOUND)
finally:
    if printer.poll() is None:
        printer.kill()
        printer.wait()

pages = sorted(f for f in os.listdir(out) if f.endswith(".png")) if os.path.isdir(out) else []
if pages != ["label-0002-1.png", "receipt-0001.png"]:
    failures.append("pages printed: %s" % pages)

aliases = {"receipt-0001.png": "sample-receipt.png", "label-0002-1.png": "sample-label.png"}
for reference in references:
    for page in ("receipt-0001.png", "label-0002-1.png"):
        want = os.path.join(reference, page)
        if not os.path.exists(want):
            want = os.path.join(reference, aliases[page])
        got = os.path.join(out, page)
        if not os.path.exists(got):
            continue
        if not filecmp.cmp(got, want, shallow=False):
            failures.append("%s differs from %s" % (got, want))
        else:
            print("%s = %s" % (got, want))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
