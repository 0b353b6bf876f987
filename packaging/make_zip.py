#!/usr/bin/python3
"""Packs a folder into a zip archive that is the same bytes for the same files.

  make_zip.py [--manifest] FOLDER ARCHIVE

Entries are files only, sorted, with the folder's name as their first path
part, the time SOURCE_DATE_EPOCH (else 1980-01-01) and the mode 644.  With --manifest a file MANIFEST is written into the folder first:
one line per other file, "SHA-256  size  path", paths relative to the folder.
"""
import hashlib
import os
import sys
import time
import zipfile

args = sys.argv[1:]
manifest = args and args[0] == "--manifest"
if manifest:
    args = args[1:]
folder, archive = args
folder = os.path.abspath(folder)
top = os.path.basename(folder)
stamp = max(int(os.environ.get("SOURCE_DATE_EPOCH", "315532800")), 315532800)
date_time = time.gmtime(stamp)[:6]


def files_of(path):
    found = []
    for base, dirs, files in os.walk(path):
        for name in files:
            found.append(os.path.relpath(os.path.join(base, name), path))
    return sorted(found)


if manifest:
    lines = []
    for rel in files_of(folder):
        if rel == "MANIFEST":
            continue
        data = open(os.path.join(folder, rel), "rb").read()
        lines.append("%s  %d  %s\n" % (hashlib.sha256(data).hexdigest(), len(data), rel))
    with open(os.path.join(folder, "MANIFEST"), "w") as out:
        out.write("".join(lines))

with zipfile.ZipFile(archive + ".tmp", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for rel in files_of(folder):
        info = zipfile.ZipInfo("%s/%s" % (top, rel.replace(os.sep, "/")), date_time)
        info.external_attr = 0o100644 << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 3
        z.writestr(info, open(os.path.join(folder, rel), "rb").read(), compresslevel=9)
os.replace(archive + ".tmp", archive)
print("%s: %d files" % (os.path.basename(archive), len(files_of(folder))))
