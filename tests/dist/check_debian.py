#!/usr/bin/python3
"""The Debian packages of the release, used as a Linux developer uses them,
without installing them: extracted (dpkg-deb -x) into a fresh root, a C
program built against that root with pkg-config and with CMake and run with
only the root's library path, the packaged velmora tool listing, printing
and asking for status on the packaged virtual printer.  Also: each package
holds exactly the files of packaging/debian-files.txt and the dependencies
it should, libvelmora.so.1 needs no libcups (ldd, readelf) and loads it
only for a print queue.

  check_debian.py SOURCE_DIR WORKDIR
"""
import os
import re
import shutil
import socket
import subprocess
import sys

src, work = (os.path.abspath(a) for a in sys.argv[1:3])
BOUND = 120
failures = []
sys.path.insert(0, os.path.join(src, "tests", "dist"))
from sdk_run import check_print, on_virtual_printer, run_tool  # noqa: E402


def sh(argv, env=None, **kw):
    environment = dict(os.environ)
    environment.update(env or {})
    return subprocess.run(argv, capture_output=True, text=True, timeout=BOUND, env=environment, **kw)


version = re.search(r"project\(Velmora VERSION ([0-9.]+) ", open(os.path.join(src, "CMakeLists.txt")).read()).group(1)
major = version.split(".")[0]
arch = sh(["dpkg", "--print-architecture"]).stdout.strip()
multiarch = sh(["dpkg-architecture", "-qDEB_HOST_MULTIARCH"]).stdout.strip()
packages = {"libvelmora" + major: None, "libvelmora-dev": None, "velmora-tools": None}
for name in packages:
    path = os.path.join(src, "dist", "%s_%s-1_%s.deb" % (name, version, arch))
    if not os.path.exists(path):
        sys.exit("no package %s: ./kit dist makes it (./kit test does too)" % path)
    packages[name] = path

shutil.rmtree(work, ignore_errors=True)
root = os.path.join(work, "root")
os.makedirs(root)

# Contents and fields.
expected = {}
current = None
for line in open(os.path.join(src, "packaging", "debian-files.txt")):
    line = line.strip()
    if not line or line.startswith("#"):
        continue
    if line.startswith("[") and line.endswith("]"):
        current = line[1:-1].replace("@MAJOR@", major)
        expected[current] = []
    else:
        expected[current].append(line.replace("@MULTIARCH@", multiarch).replace("@VERSION@", version)
                                  .replace("@MAJOR@", major))
for name, path in packages.items():
    listing = sh(["dpkg-deb", "-c", path]).stdout.splitlines()
    files = sorted(l.split()[5].lstrip(".") for l in listing if not l.startswith("d"))
    want = sorted(expected.get(name, []))
    for f in sorted(set(want) - set(files)):
        failures.append("%s lacks %s" % (name, f))
    for f in sorted(set(files) - set(want)):
        failures.append("%s holds %s, which packaging/debian-files.txt does not list" % (name, f))
    fields = dict(re.findall(r"^ ?([A-Za-z-]+): (.*)$", sh(["dpkg-deb", "-f", path]).stdout, re.M))
    if fields.get("Version") != version + "-1":
        failures.append("%s: version %r" % (name, fields.get("Version")))
    depends = fields.get("Depends", "")
    if "libcups" in depends:
        failures.append("%s depends on libcups: %s" % (name, depends))
    if name != "libvelmora" + major and ("libvelmora%s (= %s-1)" % (major, version)) not in depends:
        failures.append("%s: Depends %r lacks libvelmora%s (= %s-1)" % (name, depends, major, version))
    if name == "libvelmora" + major:
        for lib in ("libc6", "libstdc++6", "libpng16-16", "libjpeg62-turbo", "libgif7"):
            if lib not in depends:
                failures.append("%s: Depends %r lacks %s" % (name, depends, lib))
    sh(["dpkg-deb", "-x", path, root])

libdir = os.path.join(root, "usr", "lib", multiarch)
library = os.path.join(libdir, "libvelmora.so." + major)

# libvelmora.so.1 needs the C and C++ run-times and the picture codecs, and
# nothing else: libcups is loaded at run time.
dynamic = sh(["readelf", "-d", library]).stdout
needed = sorted(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic))
allowed = {"libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1", "libpng16.so.16", "libz.so.1",
           "libjpeg.so.62", "libgif.so.7"}
if not needed or set(needed) - allowed:
    failures.append("libvelmora.so.%s needs %s; allowed are %s" % (major, needed, sorted(allowed)))
if ("Library soname: [libvelmora.so.%s]" % major) not in dynamic:
    failures.append("libvelmora.so has no soname libvelmora.so.%s" % major)
ldd = sh(["ldd", library]).stdout
if "libcups" in ldd or "libgnutls" in ldd:
    failures.append("ldd shows libcups or what it needs:\n" + ldd)
print("libvelmora.so.%s needs: %s" % (major, ", ".join(needed)))

# Only the root's library: no libvelmora installed on the system may stand in.
env = {"LD_LIBRARY_PATH": libdir}
if "libvelmora" in sh(["ldconfig", "-p"]).stdout:
    failures.append("a libvelmora is installed on this system; the check would not show the root's is used")
sim = os.path.join(root, "usr", "bin", "velmora-sim")
velmora = os.path.join(root, "usr", "bin", "velmora")
picture = os.path.join(src, "examples", "photo.jpg")


def with_env(argv):
    return ["env", "LD_LIBRARY_PATH=" + libdir] + argv


# pkg-config: velmora.pc finds the root from its own place.
pc = sh(["pkg-config", "--cflags", "--libs", "velmora"], {"PKG_CONFIG_PATH": os.path.join(libdir, "pkgconfig")})
if pc.returncode != 0:
    failures.append("pkg-config velmora: " + pc.stderr)
else:
    program = os.path.join(work, "hello-pkg-config")
    build = sh(["cc", "-Wall", "-Werror", os.path.join(src, "tests", "dist", "sdk_hello.c")] + pc.stdout.split() +
               ["-o", program])
    if build.returncode != 0:
        failures.append("building with pkg-config (%s) failed:\n%s" % (pc.stdout.strip(), build.stderr))
    else:
        resolved = sh(["ldd", program], env).stdout
        if libdir not in resolved:
            failures.append("the program does not load the root's library:\n" + resolved)
        result = on_virtual_printer(sim, os.path.join(work, "pkg-config-out"),
                                    with_env([program, "127.0.0.1", "{port}", picture]))
        check_print("pkg-config program", result, version, failures)

# CMake: find_package(Velmora) with the root as prefix.
consumer = os.path.join(work, "cmake-consumer")
configure = sh(["cmake", "-S", os.path.join(src, "tests", "dist", "consumer"), "-B", consumer,
                "-DCMAKE_PREFIX_PATH=" + os.path.join(root, "usr"), "-DCMAKE_C_COMPILER=cc",
                "-DVELMORA_SOURCE_DIR=" + src, "-DVELMORA_VERSION=" + version])
build = sh(["cmake", "--build", consumer]) if configure.returncode == 0 else configure
if build.returncode != 0:
    failures.append("building with CMake failed:\n%s%s" % (build.stdout[-2000:], build.stderr[-2000:]))
else:
    result = on_virtual_printer(sim, os.path.join(work, "cmake-out"),
                                with_env([os.path.join(consumer, "sdk_hello"), "127.0.0.1", "{port}", picture]))
    check_print("CMake program", result, version, failures)

# The packaged tool on the packaged virtual printer.
run_tool("velmora", sim, work, with_env([velmora]), failures)
listed = sh(with_env([velmora, "list"]), {"CUPS_SERVER": "127.0.0.1:1"})
if listed.returncode != 0:
    failures.append("velmora list: exit %d: %s" % (listed.returncode, listed.stderr))

# libcups is loaded for a print queue and not for a network printer.  No
# scheduler answers here (CUPS_SERVER names a closed port): the queue's
# open fails, after loading libcups.
s = socket.socket()
s.bind(("127.0.0.1", 0))
closed = "127.0.0.1:%d" % s.getsockname()[1]
s.close()
queue = sh(with_env([velmora, "print", "queue:Kitchen", "--text", "a"]), {"CUPS_SERVER": closed, "LD_DEBUG": "libs"})
if queue.returncode != 1 or "libcups.so.2" not in queue.stderr:
    failures.append("velmora print queue: exit %d, libcups %s" % (queue.returncode,
                    "loaded" if "libcups.so.2" in queue.stderr else "not loaded"))
tcp = sh(with_env([velmora, "print", "tcp:" + closed, "--text", "a"]), {"LD_DEBUG": "libs"})
if tcp.returncode != 1 or "libcups" in tcp.stderr:
    failures.append("velmora print tcp: exit %d, libcups %s" % (tcp.returncode,
                    "loaded" if "libcups" in tcp.stderr else "not loaded"))

for f in failures:
    print("FAIL:", f)
print("Debian packages %s: %d packages, %d problems" % (version, len(packages), len(failures)))
sys.exit(1 if failures else 0)
