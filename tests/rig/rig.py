#!/usr/bin/python3
"""Port rig for the Windows tests under Wine.

  rig.py ensure PREFIX   start the pty hub if it is not running and map the
                         ports in the Wine prefix (idempotent)
  rig.py stop PREFIX     stop the hub

LPT ports map to plain files and COM ports to pty pairs, through the Wine
registry (HKLM\\Software\\Wine\\Ports) and, so that no wineserver restart is
needed, the matching dosdevices links.  The hub holds the master side of
every pty, appends all bytes that reach COMn to <rig>/comN.in and answers
the status request 1B 76 with the byte 12 (and the requests of ANSWERS
with theirs) on the answering ports; COMx3 is
a silent peer that never answers, and COMx5 a printer that has stopped
reading: the hub never reads its pty, so once the pty's buffer is full a
write to COMx5 makes no progress.

USB printers: the dosdevices links of a fixed set of USB printer interface
paths (USB_DEVICES) lead to files <rig>/usb-KEY.out, or for USB_PTY_DEVICES
to ptys of the hub (bytes in <rig>/usb-KEY.in, status requests answered).
Whether Wine lists an interface is up to the USB tests, which record it in
the prefix's registry while they run; a listed interface without a link is
a device whose open fails.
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
COM_PORTS = [11, 12, 13, 14, 15, 21, 22, 23, 24, 25]
SILENT_COM = {13, 23}
STALLED_COM = {15, 25}
STATUS_REQUEST = b"\x1b\x76"
STATUS_ANSWER = b"\x12"
# Every request an answering port answers, with its answer: the status
# request above, the real-time requests DLE EOT n (1: drawer signal high,
# 2: stopped at the paper end, 3: no error, 4: paper near its end) and the
# label printer's status query ESC ! ? (head open, paper out).
ANSWERS = {
    STATUS_REQUEST: STATUS_ANSWER,
    b"\x10\x04\x01": b"\x16",
    b"\x10\x04\x02": b"\x32",
    b"\x10\x04\x03": b"\x12",
    b"\x10\x04\x04": b"\x1e",
    b"\x1b!?": b"\x05",
}
TAIL = max(len(r) for r in ANSWERS) - 1
USB_PRINTER_CLASS = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
# key -> the interface path's middle fields (hardware id and instance), as
# Wine names the link: lower case.
USB_DEVICES = {
    "a1": "vid_0483&pid_5720#a1",
    "b2": "vid_0483&pid_5720#b2",
    "c3": "vid_1fc9&pid_2016#c3",
    "m0": "vid_0fe6&pid_811e&mi_00#7&1e3f0a&0&0000",
}
USB_PTY_DEVICES = {"d4": "vid_0416&pid_5011#d4"}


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


def hub_ports():
    """(name, log file, answers status requests, read) of every pty the hub holds."""
    ports = [("COM%d" % n, "com%d.in" % n, n not in SILENT_COM, n not in STALLED_COM) for n in COM_PORTS]
    return ports + [("USB:" + key, "usb-%s.in" % key, True, True) for key in USB_PTY_DEVICES]


def run_hub(rig):
    """The hub process: owns the ptys until it is killed."""
    sel = selectors.DefaultSelector()
    mapping, keep = {}, []
    for name, log_name, answers, read in hub_ports():
        master, slave = pty.openpty()
        tty.setraw(slave)
        keep.append(slave)  # an open slave keeps the master readable
        mapping[name] = os.ttyname(slave)
        if not read:
            keep.append(master)  # held, never read: the printer stopped reading
            continue
        os.set_blocking(master, False)
        log = open(os.path.join(rig, log_name), "ab", buffering=0)
        sel.register(master, selectors.EVENT_READ, (answers, log, [b""]))
    with open(os.path.join(rig, "ports.json.tmp"), "w") as f:
        json.dump(mapping, f)
    os.rename(os.path.join(rig, "ports.json.tmp"), os.path.join(rig, "ports.json"))
    signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
    while True:
        for key, _ in sel.select():
            answers, log, tail = key.data
            try:
                data = os.read(key.fd, 65536)
            except (BlockingIOError, OSError):
                continue
            if not data:
                continue
            log.write(data)
            if answers:
                # Requests that end in this read, answered in their order;
                # each one is looked for with just enough of the bytes before.
                found = []
                for request, answer in ANSWERS.items():
                    keep = len(request) - 1
                    before = tail[0][len(tail[0]) - keep:] if keep else b""
                    seen = before + data
                    at = seen.find(request)
                    while at >= 0:
                        found.append((at - len(before) + len(request), answer))
                        at = seen.find(request, at + 1)
                if found:
                    os.write(key.fd, b"".join(a for _, a in sorted(found, key=lambda f: f[0])))
            tail[0] = (tail[0] + data)[-TAIL:]


def ensure(prefix):
    rig = rig_dir(prefix)
    os.makedirs(rig, exist_ok=True)
    mapping = hub_alive(rig)
    if mapping is not None and not all(port[0] in mapping for port in hub_ports()):
        stop(prefix)  # a hub started by an older rig, without every pty
        time.sleep(0.2)
        mapping = None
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
    for key in USB_DEVICES:
        mapping["USB:" + key] = os.path.join(rig, "usb-%s.out" % key)
    map_ports(prefix, mapping)


def link_name(name):
    """The dosdevices name of a port, or of a USB printer interface path."""
    if name.startswith("USB:"):
        key = name[4:]
        return "usb#%s#%s" % (USB_DEVICES.get(key) or USB_PTY_DEVICES[key], USB_PRINTER_CLASS)
    return name.lower()


def map_ports(prefix, mapping):
    state = os.path.join(rig_dir(prefix), "mapped.json")
    dosdevices = os.path.join(prefix, "dosdevices")
    try:
        with open(state) as f:
            # The state file alone is not trusted: a prefix made anew keeps
            # no links, so each link must still lead where it should.
            if json.load(f) == mapping and all(
                    os.readlink(os.path.join(dosdevices, link_name(n))) == t for n, t in mapping.items()):
                return
    except (OSError, ValueError):
        pass
    lines = ["REGEDIT4", "", "[HKEY_LOCAL_MACHINE\\Software\\Wine\\Ports]"]
    for name, target in sorted(mapping.items()):
        if not name.startswith("USB:"):
            lines.append('"%s"="%s"' % (name, target))
    reg = os.path.join(rig_dir(prefix), "ports.reg")
    with open(reg, "w") as f:
        f.write("\r\n".join(lines) + "\r\n")
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run(["/usr/lib/wine/wine64", "regedit", "/S", reg], env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    for name, target in mapping.items():
        link = os.path.join(dosdevices, link_name(name))
        if not target.startswith("/dev/") and not os.path.exists(target):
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
