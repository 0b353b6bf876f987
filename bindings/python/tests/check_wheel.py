#!/usr/bin/python3
"""The wheel holds the package as it is in the source tree, typed, pure.

  check_wheel.py WHEEL PACKAGE_DIR
"""
import os
import sys
import zipfile

wheel, package = sys.argv[1:3]
names = zipfile.ZipFile(wheel).namelist()
failures = []
for f in sorted(os.listdir(package)):
    if f.endswith(".py") or f == "py.typed":
        inside = "velmora/" + f
        if inside not in names:
            failures.append("%s is missing" % inside)
        elif zipfile.ZipFile(wheel).read(inside) != open(os.path.join(package, f), "rb").read():
            failures.append("%s differs from the source" % inside)
if not wheel.endswith("-py3-none-any.whl"):
    failures.append("not a pure Python wheel: %s" % wheel)
metadata = [n for n in names if n.endswith(".dist-info/METADATA")]
if not metadata or b"Name: velmora" not in zipfile.ZipFile(wheel).read(metadata[0]):
    failures.append("no metadata naming the package")
for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
