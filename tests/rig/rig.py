#!/usr/bin/python3
"""Port rig for the Windows tests under Wine.

  rig.py ensure PREFIX   start the pty hub if it is not running and map the
                         ports in the Wine prefix (idempotent)
  rig.py stop PREFIX     stop the hub

LPT ports map to plain files and COM ports to pty pairs, through the Wine
registry (HKLM\\Software\\Wine\\Ports) and, so that no wineserver restart is
needed, the matching dosdevices links.  The hub holds the master side of
every pty, appends all bytes that reach COMn to <rig>/comN.in and answers
the status request 1B 76 with the byte 12 on the answering ports; COMx3 is
a silent peer that never answers.
"""
import json
import os
import pty
import selectors
import signal
import subprocess
import sys
import time
import tty

LPT_PORTS = [1, 2] + list(range(11, 19)) + list(range(21, 29))
COM_PORTS = [11, 12, 13, 14, 21, 22, 23, 24]
SILENT_COM = {13, 23}
STATUS_REQUEST = b"\x1b\x76"
STATUS_ANSWER = b"\x12"


def rig_dir(prefix):
    return prefix.rstrip("/") + ".rig"


def hub_alive(rig):
    try:
        with open(os.path.join(rig, "hub.pid")) as f:
            pid = int(f.read())
        os.kill(pid, 0)
        with open(os.path.join(rig, "ports.json")) as f:
            return json.load(f)
    except (OSError, ValueError):
        return None


def run_hub(rig):
    """The hub process: owns the ptys until it is killed."""
    sel = selectors.DefaultSelector()
    mapping, keep = {}, []
    for n in COM_PORTS:
        master, slave = pty.openpty()
        tty.setraw(slave)
        keep.append(slave)  # an open slave keeps the master readable
        mapping["COM%d" % n] = os.ttyname(slave)
        os.set_blocking(master, False)
        log = open(os.path.join(rig, "com%d.in" % n), "ab", buffering=0)
        sel.register(master, selectors.EVENT_READ, (n, log, [b""]))
    with open(os.path.join(rig, "ports.json.tmp"), "w") as f:
        json.dump(mapping, f)
    os.rename(os.path.join(rig, "ports.json.tmp"), os.path.join(rig, "ports.json"))
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True:
        for key, _ in sel.select():
            n, log, tail = key.data
            try:
                data = os.read(key.fd, 65536)
            except (BlockingIOError, OSError):
                continue
            if not data:
                continue
            log.write(data)
            seen = tail[0] + data
            if n not in SILENT_COM and STATUS_REQUEST in seen:
                os.write(key.fd, STATUS_ANSWER * seen.count(STATUS_REQUEST))
            tail[0] = data[-1:]


def ensure(prefix):
    rig = rig_dir(prefix)
    os.makedirs(rig, exist_ok=True)
    mapping = hub_alive(rig)
    if mapping is None:
        try:
            os.unlink(os.path.join(rig, "ports.json"))
        except FileNotFoundError:
            pass
        child = subprocess.Popen([sys.executable, __file__, "hub", rig], stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=open(os.path.join(rig, "hub.log"), "ab"),
                                 start_new_session=True)
        with open(os.path.join(rig, "hub.pid"), "w") as f:
            f.write(str(child.pid))
        for _ in range(100):
            mapping = hub_alive(rig)
            if mapping:
                break
            time.sleep(0.05)
        else:
            sys.exit("pty hub did not start")
    for n in LPT_PORTS:
        mapping["LPT%d" % n] = os.path.join(rig, "lpt%d.out" % n)
    map_ports(prefix, mapping)


def map_ports(prefix, mapping):
    state = os.path.join(rig_dir(prefix), "mapped.json")
    try:
        with open(state) as f:
            if json.load(f) == mapping:
                return
    except (OSError, ValueError):
        pass
    lines = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]"]
    for name, target in sorted(mapping.items()):
        lines.append('"%s"="%s"' % (name, target))
    reg = os.path.join(rig_dir(prefix), "ports.reg")
    with open(reg, "w") as f:
        f.write("\r\n".join(lines) + "\r\n")
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run(["/usr/lib/wine/wine64", "regedit", "/S", reg], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    dosdevices = os.path.join(prefix, "dosdevices")
    for name, target in mapping.items():
        link = os.path.join(dosdevices, name.lower())
        if name.startswith("LPT") and not os.path.exists(target):
            open(target, "wb").close()
        try:
            os.unlink(link)
        except FileNotFoundError:
            pass
        os.symlink(target, link)
    with open(state, "w") as f:
        json.dump(mapping, f)


def stop(prefix):
    rig = rig_dir(prefix)
    if hub_alive(rig) is not None:
        with open(os.path.join(rig, "hub.pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)


if __name__ == "__main__":
    command, where = sys.argv[1], os.path.abspath(sys.argv[2])
    {"ensure": ensure, "stop": stop, "hub": run_hub}[command](where)
