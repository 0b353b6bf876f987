#!/usr/bin/python3
"""End-to-end test of the demonstration program under Xvfb and Wine.

Starts Orvandel.exe on its own X server with an LPT port mapped to a file,
drives it like a user with xdotool (mouse clicks at the controls' screen
positions, keyboard, clipboard), reads its window and message boxes with the
helper orvandel_probe.exe, and checks the bytes that reach the LPT port and a
loopback network printer on TCP port 9100.  Screenshots of both pages are
kept in the artifacts directory and copied to OUT/demo/ARCH/.

The 32-bit and the 64-bit run may share one Wine prefix at the same time:
each has its own X server, Wine desktop, copies of the programs under names
of its own (the prefix's per-program settings are keyed by file name), LPT
port and loopback address (ARCH_PLACES).

Exit status: 0 passed, 1 failed, 77 skipped (the program cannot run here).
"""
import argparse
import fcntl
import os
import queue
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo"))
import gui_prefix  # noqa: E402

NOTICE = "提示"
HEX_ERROR = "字符窗口数据不是有效的十六进制值！"
NET_PORT = 9100
# Per build: the LPT port (item of the port list) and the loopback address of
# the network printer, so that both runs can go on side by side.
ARCH_PLACES = {"win64": ("LPT1", 0, "127.0.0.1"), "win32": ("LPT2", 1, "127.0.0.2")}

# Control identifiers (demo/control_ids.h).
(CONNECTION_GROUP, PORT_COMBO, OPEN, CLOSE, NET_ADDRESS, OPEN_NET, PAGES, RECEIPT_PAGE, LABEL_PAGE, TOOLS_PAGE,
 MARKUP_PAGE) = (100, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112)
MEMO, HEX_CHECK, SEND, LOAD_BITMAP, PRINT_BITMAP, PICTURE = 200, 201, 202, 203, 204, 205
(PAGE_WIDTH, PAGE_HEIGHT, PAGE_GAP, SET_PAGE, SPEED, DENSITY, DIRECTION, SET_PARAM,
 LINE_WIDTH, LINE_HEIGHT, LINE_X, LINE_Y, DRAW_LINE,
 RECT_X1, RECT_Y1, RECT_X2, RECT_Y2, DRAW_RECT, RECT_THICKNESS,
 TEXT_X, TEXT_Y, TEXT_FONT, TEXT_ROTATION, TEXT_XMULTI, TEXT_YMULTI, TEXT_CONTENT, DRAW_TEXT,
 BAR_X, BAR_Y, BAR_TYPE, BAR_HEIGHT, BAR_ROTATION, BAR_NARROW, BAR_WIDE, BAR_CONTENT, DRAW_BAR, BAR_READABLE,
 QR_X, QR_Y, QR_LEVEL, QR_MODE, QR_ROTATION, QR_CONTENT, DRAW_QR, QR_MODEL, QR_MASK, QR_CELL_WIDTH,
 PICTURE_PATH, PICTURE_X, PICTURE_Y, LOAD_PICTURE, PRINT_LABEL, DRAW_PICTURE) = range(320, 373)

# What the window shows at start: (control, text, chosen item or check state; None: not checked).
DEFAULTS = [
    (CONNECTION_GROUP, "设备连接", None), (PORT_COMBO, "USB", 8), (OPEN, "打开", None), (CLOSE, "关闭", None),
    (OPEN_NET, "打开网口", None), (PAGES, "", 0),
    (MEMO, "", None), (HEX_CHECK, "十六进制", 0), (SEND, "发送", None), (LOAD_BITMAP, "加载位图", None),
    (PRINT_BITMAP, "打印位图", None),
    (300, "页面设置设置", None), (301, "线", None), (302, "矩形", None), (303, "文字", None), (304, "一维码", None),
    (305, "二维码", None), (306, "图片与打印", None),
    (PAGE_WIDTH, "40", None), (PAGE_HEIGHT, "30", None), (PAGE_GAP, "2", None), (SET_PAGE, "设置页面", None),
    (SPEED, "3.0", 2), (DENSITY, "12", 12), (DIRECTION, "1", 1), (SET_PARAM, "设置打印参数", None),
    (LINE_WIDTH, "320", None), (LINE_HEIGHT, "5", None), (LINE_X, "0", None), (LINE_Y, "130", None),
    (DRAW_LINE, "画线条", None),
    (RECT_X1, "170", None), (RECT_Y1, "0", None), (RECT_X2, "320", None), (RECT_Y2, "50", None),
    (DRAW_RECT, "画矩形", None), (RECT_THICKNESS, "5", None),
    (TEXT_X, "180", None), (TEXT_Y, "10", None), (TEXT_FONT, "1-8x12", 0), (TEXT_ROTATION, "0", 0),
    (TEXT_XMULTI, "3", 2), (TEXT_YMULTI, "3", 2), (TEXT_CONTENT, "54321", None), (DRAW_TEXT, "画文字", None),
    (BAR_X, "50", None), (BAR_Y, "140", None), (BAR_TYPE, "EAN13", 8), (BAR_HEIGHT, "60", None),
    (BAR_ROTATION, "0", 0), (BAR_NARROW, "2", None), (BAR_WIDE, "4", None), (BAR_CONTENT, "123456789012", None),
    (DRAW_BAR, "画一维码", None), (BAR_READABLE, "人眼可见", 1),
    (QR_X, "10", None), (QR_Y, "0", None), (QR_LEVEL, "L", 0), (QR_MODE, "A", 0), (QR_ROTATION, "0", 0),
    (QR_CONTENT, "123456789", None), (DRAW_QR, "画二维码", None), (QR_MODEL, "M1", 0), (QR_MASK, "S0", 0),
    (QR_CELL_WIDTH, "6", 5),
    (PICTURE_PATH, "", None), (PICTURE_X, "270", None), (PICTURE_Y, "70", None), (LOAD_PICTURE, "加载位图", None),
    (PRINT_LABEL, "打印", None), (DRAW_PICTURE, "画图片", None),
]

# Every label button with the defaults: what reaches the printer and the result shown.
LABEL_BUTTONS = [
    (SET_PAGE, b"SIZE 40mm,30mm\n\rGAP 2mm,0mm\n\r" + b"CLS\n\r", "1"),
    (SET_PARAM, b"SPEED 3.0\n\rDENSITY 12\n\rDIRECTION 1\n\r", "1"),
    (DRAW_LINE, b"BAR 0,130,320,5\n\r", "1"),
    (DRAW_RECT, b"BOX 170,0,320,50,5\n\r", "1"),
    (DRAW_TEXT, b'TEXT 180,10,"1",0,3,3,"54321"\n\r', "1"),
    (DRAW_BAR, b'BARCODE 50,140,"EAN13",60,1,0,2,4,"123456789012"\n\r', "1"),
    (DRAW_QR, b'QRCODE 10,0,L,6,A,0,M1,S0,"123456789"\n\r', "1"),
    (DRAW_PICTURE, b"", "-3"),  # no picture chosen: the library finds no file
    (PRINT_LABEL, b"PRINT 1,1\n\r", "1"),
]


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append({"\\": "\\", "r": "\r", "n": "\n", "t": "\t"}.get(text[i + 1], text[i + 1]))
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


class Control:
    def __init__(self, fields):
        self.id, self.x, self.y, self.w, self.h = (int(f) for f in fields[:5])
        self.visible, self.enabled, self.state = fields[5] == "1", fields[6] == "1", int(fields[7])
        self.cls = fields[8]
        self.text = unescape(fields[9]) if len(fields) > 9 else ""

    def centre(self):
        return self.x + self.w // 2, self.y + self.h // 2


def parse_records(lines):
    """{'window'|'dialog': fields, 'controls': {id: Control}, 'tabs': {i: rect}}"""
    found = {"controls": {}, "tabs": {}, "all": [], "items": {}}
    for line in lines:
        kind, _, rest = line.partition(" ")
        if kind in ("window", "dialog"):
            parts = rest.split(" ", 8 if kind == "window" else 4)
            found[kind] = parts
        elif kind == "control":
            control = Control(rest.split(" ", 9))
            found["all"].append(control)
            found["controls"].setdefault(control.id, control)
        elif kind == "focus":
            found["focus"] = int(rest)
        elif kind == "item":
            fields = rest.split(" ", 6)
            found["items"].setdefault(int(fields[0]), []).append(
                ((int(fields[2]), int(fields[3]), int(fields[4]), int(fields[5])),
                 unescape(fields[6]) if len(fields) > 6 else ""))
        elif kind == "tab":
            i, x, y, w, h = (int(f) for f in rest.split(" "))
            found["tabs"][i] = (x, y, w, h)
    return found


class Failed(Exception):
    pass


class Test:
    def __init__(self, args):
        self.args = args
        self.failures = []
        self.prefix = os.path.abspath(args.prefix)
        self.wine_run = os.path.join(args.source_dir, "cmake", "wine-run")
        self.lpt_name, self.lpt_item, self.net_address = ARCH_PLACES[args.arch]
        self.lpt1 = self.prefix + ".rig/%s.out" % self.lpt_name.lower()
        self.program_path = self.probe_path = None
        self.expected_lpt = b""
        self.xvfb = self.program = self.clipboard = None
        self.env = None
        self.started = time.time()
        self.places = {}

    # ---------------------------------------------------------- bookkeeping
    def check(self, condition, what):
        if not condition:
            self.failures.append(what)
            print("FAIL:", what, flush=True)
        return condition

    def step(self, what):
        print("-- %5.1f s  %s" % (time.time() - self.started, what), flush=True)

    # ---------------------------------------------------------- the screen
    def start_screen(self):
        read, write = os.pipe()
        # -displayfd: the server picks a free display number and writes it to the pipe.
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x800x24", "-nolisten",
                                      "tcp"], pass_fds=(write,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=open(self.artifact("xvfb.log"), "wb"))
        os.close(write)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read, 16)
            if not chunk:
                break
            number += chunk
        os.close(read)
        if not number.strip():
            raise Failed("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=":" + number.decode().strip(), LC_ALL="C.UTF-8", LANG="C.UTF-8")
        self.env.pop("LANGUAGE", None)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, check=True, stdin=subprocess.DEVNULL)

    def click(self, control):
        x, y = control.centre() if isinstance(control, Control) else control
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def screenshot(self, name, frame):
        path = self.artifact(name)
        x, y, w, h = (int(v) for v in frame)
        subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", path],
                       env=self.env, check=True, stdin=subprocess.DEVNULL)
        out = os.path.join(self.args.out, "demo", self.args.arch)
        os.makedirs(out, exist_ok=True)
        shutil.copy(path, os.path.join(out, name))
        print("screenshot:", path, flush=True)

    def failure_screenshot(self):
        path = self.artifact("failure.png")
        subprocess.run(["import", "-window", "root", path], env=self.env, stdin=subprocess.DEVNULL)
        print("screen at the failure:", path, flush=True)

    def paste(self, text, cid, want):
        """Puts text on the clipboard and pastes it (typing would garble
        non-ASCII text); waits until control cid shows want.  Wine keeps one
        clipboard for every desktop of the prefix, so the probe puts the text
        there from inside Wine, and a run that shares the prefix takes turns
        with this one (a lock beside the prefix)."""
        with open(self.prefix + ".clipboard.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            status, _ = self.probe("clipboard", text)
            self.check(status == 0, "the probe puts %r on the clipboard (status %d)" % (text, status))
            self.xdotool("key", "ctrl+v")
            self.wait_for(cid, lambda c: c.text == want, "pasting %r" % text)

    # ---------------------------------------------------------- the program
    def artifact(self, name):
        return os.path.join(self.args.artifacts, name)

    def wine(self, *argv):
        return [self.wine_run, self.prefix, self.args.arch, *argv]

    def probe(self, *argv, timeout=60):
        try:
            result = subprocess.run(self.wine(self.probe_path, *argv), env=self.env, capture_output=True,
                                    stdin=subprocess.DEVNULL, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise Failed("the probe %s did not answer in %d s" % (" ".join(argv), timeout))
        return result.returncode, result.stdout.decode("utf-8", "replace").splitlines()

    def layout(self):
        status, lines = self.probe("layout", "20000")
        if status != 0:
            raise Failed("the window TestDemo was not found (probe status %d)" % status)
        return parse_records(lines)

    def control(self, cid):
        return self.layout()["controls"][cid]

    def press(self, cid):
        """Clicks a control.  Controls never move, so their first known place serves."""
        if cid not in self.places:
            self.places.update(self.layout()["controls"])
        self.click(self.places[cid])

    def wait_for(self, cid, predicate, what, timeout=5.0):
        deadline = time.time() + timeout
        while True:
            control = self.control(cid)
            if predicate(control):
                return control
            if time.time() > deadline:
                self.check(False, "%s (control %d shows %r)" % (what, cid, control.text))
                return control
            time.sleep(0.2)

    def dialog(self, action, timeout=15.0, respond=None):
        """Runs action, then waits for the dialog box it opens; respond(box)
        closes it (default: click OK).  Returns (caption, text, box)."""
        probe = subprocess.Popen(self.wine(self.probe_path, "dialog", str(int(timeout * 1000))), env=self.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                 stderr=open(self.artifact("probe.log"), "ab"))
        lines = queue.Queue()
        threading.Thread(target=lambda: [lines.put(l.decode("utf-8", "replace").rstrip("\r\n"))
                                         for l in probe.stdout] + [lines.put(None)], daemon=True).start()
        action()
        got = []
        deadline = time.time() + timeout + 5
        while True:
            try:
                line = lines.get(timeout=max(0.1, deadline - time.time()))
            except queue.Empty:
                line = None
            if line is None:
                probe.kill()
                status = probe.wait()
                raise Failed("no dialog box appeared (probe status %s, said %r)" % (status, got))
            if line == "end":
                break
            got.append(line)
        box = parse_records(got)
        caption = unescape(box["dialog"][4]) if len(box["dialog"]) > 4 else ""
        text = box["controls"][65535].text if 65535 in box["controls"] else ""
        if respond:
            respond(box)
        else:
            self.click(box["controls"][1])  # OK
        try:
            probe.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.wait()
            raise Failed("the dialog box %r did not close" % caption)
        return caption, text, box

    def no_dialog(self, action, within=1.5):
        action()
        status, _ = self.probe("dialog", str(int(within * 1000)))
        return status == 3

    def result_box(self, press, what):
        caption, text, _ = self.dialog(lambda: self.press(press))
        self.check(caption == NOTICE, "%s: the result box is captioned %r" % (what, caption))
        return text

    def lpt_bytes(self):
        with open(self.lpt1, "rb") as f:
            return f.read()

    def expect_lpt(self, added, what):
        """Checks what reached the LPT port since the last check."""
        before = self.expected_lpt
        got = self.lpt_bytes()
        if got[:len(before)] != before:
            self.check(False, "%s: what the LPT port had received before changed" % what)
        else:
            self.check(got[len(before):] == added, "%s: the LPT port received %r, expected %r"
                       % (what, got[len(before):], added))
        self.expected_lpt = got  # later checks see only their own bytes

    def type_into(self, cid, text, check_text=None):
        """Replaces a field's text by typing; waits until the window shows it."""
        self.press(cid)
        self.xdotool("key", "ctrl+a", "BackSpace")
        lines = text.split("\n")
        for i, line in enumerate(lines):
            if line:
                self.xdotool("type", "--delay", "15", line)
            if i + 1 < len(lines):
                self.xdotool("key", "Return")
        want = check_text if check_text is not None else text.replace("\n", "\r\n")
        self.wait_for(cid, lambda c: c.text == want, "typing %r" % text)

    def choose_item(self, cid, index):
        """Opens a drop-down list with a click and picks an item with the keyboard."""
        self.press(cid)
        keys = ["Home"] + ["Down"] * index + ["Return"]
        self.xdotool("key", "--delay", "30", *keys)
        self.wait_for(cid, lambda c: c.state == index, "choosing item %d" % index)

    def set_check(self, cid, checked):
        if (self.control(cid).state == 1) != checked:
            self.press(cid)
        self.wait_for(cid, lambda c: (c.state == 1) == checked, "setting the check box")

    def tab_order(self, start, sequence):
        """Clicks `start`, then presses Tab once for each control of `sequence`."""
        self.press(start)
        for cid in sequence:
            self.xdotool("key", "Tab")
            focus = self.layout().get("focus")
            if not self.check(focus == cid, "Tab moves from %s to %d (got %s)" % (start, cid, focus)):
                return
            start = cid

    def show_page(self, index):
        tab = self.layout()["tabs"][index]
        self.click((tab[0] + tab[2] // 2, tab[1] + tab[3] // 2))
        page = (RECEIPT_PAGE, LABEL_PAGE, TOOLS_PAGE, MARKUP_PAGE)[index]
        self.wait_for(page, lambda c: c.visible, "showing page %d" % index)

    # ---------------------------------------------------------- the picture
    def write_picture(self):
        """A 40 x 24 picture of black and white squares, as a 24-bit bitmap.
        Returns its path and its monochrome rows (set bit = black, top first)."""
        width, height = 40, 24
        black = [[((x // 8) + (y // 8)) % 2 == 0 or x in (0, width - 1) for x in range(width)] for y in range(height)]
        stride = (width * 3 + 3) & ~3
        pixels = b""
        for row in reversed(black):  # bottom-up
            line = b"".join(b"\x00\x00\x00" if b else b"\xff\xff\xff" for b in row)
            pixels += line + b"\x00" * (stride - len(line))
        header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        path = self.artifact("picture.bmp")
        with open(path, "wb") as f:
            f.write(header + info + pixels)
        mono = b""
        for row in black:
            for i in range(0, width, 8):
                byte = 0
                for bit, b in enumerate(row[i:i + 8]):
                    if b:
                        byte |= 0x80 >> bit
                mono += bytes([byte])
        return path, width, height, mono

    def choose_file(self, press, path, filter_name="位图文件"):
        """Presses a load button and chooses `path` in the open-file dialog."""
        windows_path = "Z:" + path.replace("/", "\\")

        def respond(box):
            edits = [c for c in box["all"] if c.cls == "Edit" and c.visible]
            if edits:
                self.click(edits[0])
                self.xdotool("key", "ctrl+a")
            self.xdotool("type", "--delay", "10", windows_path)
            self.xdotool("key", "Return")

        caption, _, box = self.dialog(lambda: self.press(press), respond=respond)
        filters = [c.text for c in box["all"] if c.cls == "ComboBox" and c.text.startswith(filter_name)]
        self.check(filters, "the open-file dialog offers the filter %s (got %r)"
                   % (filter_name, [c.text for c in box["all"] if c.cls == "ComboBox"]))
        return windows_path

    def cancel_file_dialog(self, press):
        self.dialog(lambda: self.press(press), respond=lambda box: self.xdotool("key", "Escape"))

    # ---------------------------------------------------------- the run
    def run(self):
        os.makedirs(self.args.artifacts, exist_ok=True)
        self.copy_programs()
        programs = [os.path.basename(self.program_path), os.path.basename(self.probe_path)]
        self.start_screen()
        try:
            # A desktop of this run's own: the probe sees only this program's windows.
            desktop = "OrvandelTest%d" % os.getpid()
            gui_prefix.prepare(self.wine_run, self.prefix, self.args.arch, test_desktop=desktop, env=self.env,
                               programs=programs)
            self.add_printers()
            try:
                self.start_program()
                self.scenario()
            except Exception:
                self.failure_screenshot()
                raise
            finally:
                self.stop_program()
                self.remove_printers()
                gui_prefix.forget(self.wine_run, self.prefix, self.args.arch, programs, env=self.env)
        finally:
            self.xvfb.terminate()
            self.xvfb.wait()

    def copy_programs(self):
        """Copies the program, its library and the probe under names of this
        build's own into the artifacts directory."""
        place = os.path.join(self.args.artifacts, "programs")
        os.makedirs(place, exist_ok=True)
        self.program_path = os.path.join(place, "Orvandel-%s.exe" % self.args.arch)
        self.probe_path = os.path.join(place, "orvandel_probe-%s.exe" % self.args.arch)
        shutil.copy(self.args.program, self.program_path)
        shutil.copy(self.args.probe, self.probe_path)
        shutil.copy(os.path.join(os.path.dirname(self.args.program), "Velmora.dll"), place)

    def start_program(self):
        open(self.lpt1, "wb").close()
        self.program = subprocess.Popen(self.wine(self.program_path), env=self.env,
                                        cwd=os.path.dirname(self.program_path), stdin=subprocess.DEVNULL,
                                        stdout=open(self.artifact("orvandel.log"), "wb"), stderr=subprocess.STDOUT)
        # Wine creates the program's desktop as the first process on it starts;
        # the probe joins only once the window shows on the X screen.
        deadline = time.time() + 60
        while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^TestDemo$"], env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL).returncode != 0:
            if self.program.poll() is not None:
                raise Failed("Orvandel.exe ended at start with status %#x" % (self.program.returncode & 0xFFFFFFFF))
            if time.time() > deadline:
                raise Failed("the window TestDemo did not appear")
            time.sleep(0.2)

    def stop_program(self):
        if self.program is None:
            return
        if self.program.poll() is None:
            self.probe("close", "5000")
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
                self.check(False, "the window did not close")

    def scenario(self):
        self.step("the window as it starts")
        start = self.layout()
        window = start["window"]
        self.check(window[2:4] == ["590", "737"], "client area 590 x 737 (got %s x %s)" % tuple(window[2:4]))
        self.check(window[8] == "TestDemo", "caption TestDemo (got %r)" % window[8])
        for cid, text, state in DEFAULTS:
            control = start["controls"].get(cid)
            if not self.check(control is not None, "control %d exists" % cid):
                continue
            self.check(control.text == text, "control %d shows %r (got %r)" % (cid, text, control.text))
            if state is not None:
                self.check(control.state == state, "control %d state %d (got %d)" % (cid, state, control.state))
        self.check(start["controls"][RECEIPT_PAGE].visible and not start["controls"][LABEL_PAGE].visible,
                   "the receipt page shows at start")
        self.check(start["controls"][OPEN].enabled, "打开 is enabled at start")
        self.check(len(start["tabs"]) == 4, "four pages")

        self.step("tab order of the connection group and the receipt page")
        self.tab_order(NET_ADDRESS, [OPEN_NET, MEMO, HEX_CHECK, SEND, LOAD_BITMAP, PRINT_BITMAP, PORT_COMBO, OPEN,
                                     CLOSE, NET_ADDRESS])

        self.step("open " + self.lpt_name)
        self.choose_item(PORT_COMBO, self.lpt_item)
        self.check(self.control(PORT_COMBO).text == self.lpt_name, self.lpt_name + " chosen")
        handle = self.result_box(OPEN, "打开 " + self.lpt_name)
        self.check(handle.isdigit(), "打开 %s shows a handle (got %r)" % (self.lpt_name, handle))
        self.check(not self.control(OPEN).enabled, "打开 greys out after an open")

        self.step("hexadecimal memo")
        self.type_into(MEMO, "1B 40\n0a 1b 61 01")
        self.set_check(HEX_CHECK, True)
        self.check(self.result_box(SEND, "hex send") == "1", "hex send shows 1")
        self.expect_lpt(b"\x1b\x40\x0a\x1b\x61\x01", "hex send")
        for memo in ("1B 4", "1G", "1\t2"):
            if "\t" in memo:  # the Tab key moves on to the next control: paste the tab
                self.type_into(MEMO, "")
                self.paste(memo, MEMO, memo)
            else:
                self.type_into(MEMO, memo)
            caption, text, _ = self.dialog(lambda: self.press(SEND))
            self.check((caption, text) == (NOTICE, HEX_ERROR), "hex memo %r shows the hex error (got %r, %r)"
                       % (memo, caption, text))
            self.expect_lpt(b"", "hex memo %r sends nothing" % memo)
        self.type_into(MEMO, "")
        self.check(self.result_box(SEND, "empty hex send") == "1", "an empty hex memo makes a zero-byte write")
        self.expect_lpt(b"", "empty hex memo")

        self.step("text memo")
        self.set_check(HEX_CHECK, False)
        self.type_into(MEMO, "Hello\nWorld ")
        self.press(MEMO)
        self.xdotool("key", "ctrl+End")
        self.paste("é中", MEMO, "Hello\r\nWorld é中")
        self.check(self.result_box(SEND, "text send") == "1", "text send shows 1")
        # The ANSI code page of the C.UTF-8 locale is 1252: é is E9, 中 has no form there.
        self.expect_lpt(b"Hello\r\nWorld \xe9?\r", "text send")

        self.step("receipt bitmap")
        self.check(self.result_box(PRINT_BITMAP, "print before load") == "-3", "打印位图 before any load shows -3")
        self.expect_lpt(b"", "打印位图 before any load")
        picture, width, height, mono = self.write_picture()
        self.choose_file(LOAD_BITMAP, picture)
        self.type_into(MEMO, "1B 40 0A")
        self.screenshot("demo-receipt.png", self.layout()["window"][4:8])
        result = self.result_box(PRINT_BITMAP, "打印位图")
        self.check(result == "1", "打印位图 shows 1 (got %r)" % result)
        row_bytes = (width + 7) // 8
        self.expect_lpt(bytes([0x1D, 0x76, 0x30, 0x00, row_bytes, 0, height, 0]) + mono, "打印位图")

        self.step("label page, every button with the defaults")
        self.show_page(1)
        self.screenshot("demo-label.png", self.layout()["window"][4:8])
        for button, sent, shown in LABEL_BUTTONS:
            name = DEFAULTS_TEXT[button]
            result = self.result_box(button, name)
            self.check(result == shown, "%s shows %s (got %r)" % (name, shown, result))
            self.expect_lpt(sent, name)

        self.step("tab order of the label page")
        self.tab_order(LINE_WIDTH, [LINE_HEIGHT, LINE_X, LINE_Y, DRAW_LINE, RECT_X1, RECT_Y1, RECT_X2, RECT_Y2,
                                    DRAW_RECT, RECT_THICKNESS, TEXT_X])

        self.step("label fields")
        self.choose_item(TEXT_FONT, 9)
        self.result_box(DRAW_TEXT, "画文字 TSS24")
        self.expect_lpt(b'TEXT 180,10,"TSS24.BF2",0,3,3,"54321"\n\r', "font TSS24.BF2-简体")
        self.choose_item(TEXT_FONT, 10)
        self.result_box(DRAW_TEXT, "画文字 K")
        self.expect_lpt(b'TEXT 180,10,"K",0,3,3,"54321"\n\r', "font K-韩文")
        self.set_check(BAR_READABLE, False)
        self.result_box(DRAW_BAR, "画一维码 without text")
        self.expect_lpt(b'BARCODE 50,140,"EAN13",60,0,0,2,4,"123456789012"\n\r', "人眼可见 unchecked")
        self.choose_item(SPEED, 0)
        self.result_box(SET_PARAM, "speed 1.5")
        self.expect_lpt(b"SPEED 1.5\n\rDENSITY 12\n\rDIRECTION 1\n\r", "speed item 1.5")
        self.type_into(PAGE_GAP, "x")
        caption, text, _ = self.dialog(lambda: self.press(SET_PAGE))
        self.check(text == "'x' is not a valid integer value", "a letter in 间隙 shows the conversion error (got %r)"
                   % text)
        self.expect_lpt(b"", "a letter in 间隙 sends neither SIZE nor CLS")
        self.type_into(PAGE_GAP, "2")

        self.step("label picture")
        self.cancel_file_dialog(LOAD_PICTURE)
        self.check(self.control(PICTURE_PATH).text == "", "cancelling the dialog leaves 文件路径 empty")
        windows_path = self.choose_file(LOAD_PICTURE, picture)
        self.wait_for(PICTURE_PATH, lambda c: c.text.lower() == windows_path.lower(),
                      "文件路径 shows the chosen file")
        result = self.result_box(DRAW_PICTURE, "画图片")
        self.check(result == "1", "画图片 shows 1 (got %r)" % result)
        self.expect_lpt(b"BITMAP 270,70,%d,%d,0," % (row_bytes, height) + bytes(b ^ 0xFF for b in mono), "画图片")

        self.step("network printer")
        self.network_printer()

        self.step("third page")
        self.tools_page()

        self.step("fourth page: the receipt markup")
        self.markup_page()

    def network_printer(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        deadline = time.time() + 60
        while True:
            try:
                listener.bind((self.net_address, NET_PORT))
                break
            except OSError as e:
                # Another run of this test (another build tree) may hold the port for a few seconds.
                if time.time() > deadline:
                    self.check(False, "cannot listen on %s:%d for the network printer: %s"
                               % (self.net_address, NET_PORT, e))
                    listener.close()
                    return
                time.sleep(0.5)
        listener.listen(1)
        listener.settimeout(10)
        try:
            self.show_page(0)
            self.type_into(NET_ADDRESS, self.net_address)
            handle = self.result_box(OPEN_NET, "打开网口")
            self.check(handle.isdigit(), "打开网口 shows a handle (got %r)" % handle)
            peer, _ = listener.accept()
            peer.settimeout(10)
            self.check(not self.control(OPEN).enabled, "打开 stays grey after 打开网口")
            self.set_check(HEX_CHECK, False)
            self.type_into(MEMO, "net")
            self.check(self.result_box(SEND, "send to the network printer") not in ("", "-1"),
                       "sending to the network printer succeeds")
            received = b""
            while len(received) < 4:
                chunk = peer.recv(64)
                if not chunk:
                    break
                received += chunk
            self.check(received == b"net\r", "the network printer received %r" % received)
            self.expect_lpt(b"", "nothing more reaches the LPT port after 打开网口")

            self.step("close")
            self.check(self.no_dialog(lambda: self.press(CLOSE)), "关闭 shows nothing")
            self.check(self.control(OPEN).enabled, "关闭 makes 打开 usable again")
            try:
                self.check(peer.recv(64) == b"", "关闭 closes the network connection")
            except socket.timeout:
                self.check(False, "关闭 closes the network connection (still open)")
            result = self.result_box(SEND, "send after close")
            self.check(result == "-1", "after 关闭 a send shows -1 (got %r)" % result)
            peer.close()
        finally:
            listener.close()

        self.step(self.lpt_name + " again: 打开网口 released it")
        open(self.lpt1, "wb").close()
        self.expected_lpt = b""
        handle = self.result_box(OPEN, "打开 %s again" % self.lpt_name)
        self.check(handle.isdigit(), "%s opens again after 打开网口 and 关闭 (got %r)" % (self.lpt_name, handle))
        self.type_into(MEMO, "1B40")
        self.set_check(HEX_CHECK, True)
        self.check(self.result_box(SEND, "hex send again") == "1", "hex send after reopening shows 1")
        self.expect_lpt(b"\x1b\x40", "hex send after reopening")

    # ---------------------------------------------------------- the third page
    def regedit(self, text, name):
        path = self.artifact(name)
        with open(path, "w") as f:
            f.write(text)
        subprocess.run(["/usr/lib/wine/wine64", "regedit", "/S", path], env=dict(self.env, WINEPREFIX=self.prefix),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def add_printers(self):
        """A spooler queue of this build whose jobs go to a file, and the rig's
        answering USB printer recorded in the prefix, for the printer list."""
        self.com_name, self.queue_port = ARCH_TOOLS[self.args.arch]
        self.queue_name = "Velmora Demo Queue " + self.args.arch
        self.queue_file = self.artifact("queue.out")
        open(self.queue_file, "wb").close()
        status, _ = self.probe("queue", self.queue_name, self.queue_port, self.queue_file)
        self.check(status == 0, "the probe adds the queue %r (status %d)" % (self.queue_name, status))
        self.regedit(usb_reg(False), "usb-add.reg")

    def remove_printers(self):
        self.probe("unqueue", self.queue_name, self.queue_port)
        self.regedit(usb_reg(True), "usb-remove.reg")

    def status_line(self, want, what, timeout=20.0):
        return self.wait_for(STATUS_LINE, lambda c: want(c.text), what, timeout)

    def open_listed(self, prefix, says, what):
        items = self.layout()["items"].get(PRINTER_LIST, [])
        chosen = [i for i, (_, text) in enumerate(items) if text.startswith(prefix)]
        if not self.check(chosen, "the printer list shows %s (got %r)" % (what, [t for _, t in items])):
            return False
        # A click on the list, then the keyboard: the item may be scrolled out of sight.
        box = self.control(PRINTER_LIST)
        self.click((box.x + box.w // 3, box.y + 10))
        self.xdotool("key", "--delay", "30", "Home", *["Down"] * chosen[0])
        self.wait_for(PRINTER_LIST, lambda c: c.state == chosen[0], "choosing %s in the list" % what)
        self.press(OPEN_LISTED)
        line = self.status_line(lambda t: t.startswith(says), "opening " + what)
        return self.check(line.text.endswith(" \u2014 opened") and line.text.split(": ")[1].split(" ")[0].isdigit(),
                          "opening %s shows a handle and 'opened' (got %r)" % (what, line.text))

    def tools_page(self):
        self.show_page(2)
        self.check(self.no_dialog(lambda: self.press(CLOSE)), "关闭 shows nothing")
        self.press(CUT)
        self.status_line(lambda t: t == "切纸: -1 \u2014 " + NOT_CONNECTED_WORDS + ": " + NOT_CONNECTED_TEXT,
                         "a cut without a printer shows -1 in words with the library's message")

        self.step("printer list: queue, USB, serial port")
        items = [text for _, text in self.layout()["items"].get(PRINTER_LIST, [])]
        self.check("队列  " + self.queue_name in items, "the list shows the queue (got %r)" % items)
        self.check(any(t.startswith("USB ") and t.endswith("0416:5011") for t in items),
                   "the list shows the rig's USB printer 0416:5011 (got %r)" % items)
        self.open_listed("USB ", "打开 USB ", "the USB printer")

        self.step("status panel through " + self.com_name)
        com_in = self.prefix + ".rig/%s.in" % self.com_name.lower()
        if self.open_listed("串口  " + self.com_name, "打开 %s: " % self.com_name, self.com_name):
            self.press(READ_STATUS)
            self.status_line(lambda t: t == "读取状态: 1 \u2014 answered", "读取状态 answered")
            found = self.layout()["controls"]
            self.check(found[STATUS_BYTES].text == STATUS_TEXT, "the status bytes (got %r)" % found[STATUS_BYTES].text)
            ticked = {i for i in range(18) if found[FIRST_FLAG + i].state == 1}
            self.check(ticked == STATUS_FLAGS, "the ticked flags %s (got %s: %s)" % (
                sorted(STATUS_FLAGS), sorted(ticked), [found[FIRST_FLAG + i].text for i in sorted(ticked)]))
            for button, sent, name in ((CUT, b"\x1d\x56\x00", "切纸"), (DRAWER, b"\x1b\x70\x00\x19\xfa", "开钱箱")):
                before = os.path.getsize(com_in)
                self.press(button)
                self.status_line(lambda t: t == name + ": 1 \u2014 sent", name + " sent")
                deadline = time.time() + 10
                while os.path.getsize(com_in) < before + len(sent) and time.time() < deadline:
                    time.sleep(0.1)
                with open(com_in, "rb") as f:
                    f.seek(before)
                    got = f.read()
                self.check(got == sent, "%s: %s received %r, expected %r" % (name, self.com_name, got, sent))

        self.step("picture through the queue")
        if not self.open_listed("队列  " + self.queue_name, "打开 %s: " % self.queue_name, "the queue"):
            return
        picture, width, height, mono = self.write_png()
        self.choose_file(OPEN_PICTURE, picture, filter_name="图片文件")
        self.status_line(lambda t: t.startswith("预览: %d x %d 点" % (width, height)), "the preview of the picture")
        frame = self.layout()["window"][4:8]
        self.screenshot("demo-tools.png", frame)
        self.press(PRINT_PICTURE)
        self.status_line(lambda t: t == "打印图片: 1 \u2014 sent", "打印图片 sent")
        row_bytes = width // 8
        expected = b""
        for top in range(0, height, 24):  # bands of 24 rows, the default
            rows = min(24, height - top)
            expected += bytes([0x1D, 0x76, 0x30, 0x00, row_bytes, 0, rows, 0]) + mono[top * row_bytes:(top + rows) * row_bytes]
        got = self.wait_file(self.queue_file, len(expected))
        self.check(got == expected, "the queue received the picture's raster bands (%d bytes, expected %d)"
                   % (len(got), len(expected)))
        self.check_preview(got, frame)

        self.step("UTF-8 text through the queue")
        self.press(PRINT_TEXT)
        self.status_line(lambda t: t == "打印文字: 1 \u2014 sent", "打印文字 sent")
        text = b"\x1c\x26" + "Velmora 打印机 12.50元\n".encode("gbk")
        got = self.wait_file(self.queue_file, len(expected) + len(text))
        self.check(got[len(expected):] == text, "the queue received %r, expected %r" % (got[len(expected):], text))

    def composed(self, markup, name):
        """What the host library composes of `markup` (as the page's defaults: 576 dots, the library's own
        command set), through velmora-preview: (bytes, None), or (None, the fault's message)."""
        tool = os.path.join(self.args.source_dir, "build", "host", "sim", "velmora-preview")
        path = self.artifact(name)
        with open(path, "wb") as f:
            f.write(markup.encode("utf-8"))
        result = subprocess.run([tool, path, "-o", self.artifact(name + ".png"), "--width", "576", "--profile", "own",
                                 "--bytes", path + ".bin"], capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        if result.returncode != 0:
            return None, result.stderr.decode("utf-8", "replace").strip().split(path + ": ", 1)[-1]
        with open(path + ".bin", "rb") as f:
            return f.read(), None

    def markup_page(self):
        self.show_page(3)
        self.step("a good markup printed to " + self.lpt_name)
        self.check(self.no_dialog(lambda: self.press(CLOSE)), "关闭 shows nothing")
        self.wait_for(OPEN, lambda c: c.enabled, "打开 enabled after 关闭")
        open(self.lpt1, "wb").close()
        self.expected_lpt = b""
        self.choose_item(PORT_COMBO, self.lpt_item)
        handle = self.result_box(OPEN, "打开 %s for the markup" % self.lpt_name)
        self.check(handle.isdigit(), "打开 %s shows a handle (got %r)" % (self.lpt_name, handle))
        sample = self.control(MARKUP_TEXT).text
        self.check("绿茶拿铁" in sample and "@cut" in sample, "the markup box holds the sample receipt (got %r)" % sample)
        expected, fault = self.composed(sample, "markup-good.txt")
        if not self.check(expected, "the host library composes the sample (fault %r)" % fault):
            return
        self.press(MARKUP_PREVIEW)
        self.wait_for(MARKUP_STATUS, lambda c: c.text == "预览: %d 字节, 576 点宽" % len(expected),
                      "预览 shows the size the host library composes (%d bytes)" % len(expected), timeout=20)
        dump = self.control(MARKUP_BYTES).text
        first = " ".join("%02X" % b for b in expected[:16])
        self.check(dump.startswith("0000 " + first), "the byte box starts with %r (got %r)" % (first, dump[:60]))
        self.screenshot("demo-markup.png", self.layout()["window"][4:8])
        self.press(MARKUP_PRINT)
        self.wait_for(MARKUP_STATUS, lambda c: c.text == "打印: 1 \u2014 sent", "打印 of the markup sent", timeout=20)
        self.expect_lpt(expected, "打印 of the sample markup")

        self.step("a markup with a fault sends nothing")
        bad = "@align centre\nhello\n@size 9\nworld"
        _, fault = self.composed(bad.replace("\n", "\r\n"), "markup-bad.txt")
        self.check(fault and fault.startswith("line 3, column "), "the host library names line 3 (got %r)" % fault)
        self.type_into(MARKUP_TEXT, bad)
        self.press(MARKUP_PRINT)
        self.wait_for(MARKUP_STATUS, lambda c: c.text == "打印: -10 \u2014 " + fault,
                      "打印 shows the fault's line and column %r" % fault, timeout=20)
        self.press(MARKUP_PREVIEW)
        self.wait_for(MARKUP_STATUS, lambda c: c.text == "预览: -10 \u2014 " + fault, "预览 shows the fault", timeout=20)
        self.expect_lpt(b"", "a markup with a fault")

    def wait_file(self, path, size, timeout=60):
        deadline = time.time() + timeout
        while os.path.getsize(path) < size and time.time() < deadline:
            time.sleep(0.2)
        time.sleep(0.3)
        with open(path, "rb") as f:
            return f.read()

    def check_preview(self, sent, frame):
        """The preview box shows the dots of the raster bands the queue received."""
        from PIL import Image
        dots, width, top, row_bytes = [], 0, 0, 0
        at = 0
        while at + 8 <= len(sent) and sent[at:at + 3] == b"\x1d\x76\x30":
            row_bytes, rows = sent[at + 4] | sent[at + 5] << 8, sent[at + 6] | sent[at + 7] << 8
            at += 8
            for r in range(rows):
                line = sent[at + r * row_bytes:at + (r + 1) * row_bytes]
                dots.append([bool(line[x // 8] & (0x80 >> (x % 8))) for x in range(row_bytes * 8)])
            at += rows * row_bytes
        if not self.check(dots, "the capture holds raster bands"):
            return
        box = self.control(PICTURE_PREVIEW)
        inner_w, inner_h = box.w - 4, box.h - 4  # a client edge of 2 pixels
        scale = max(1, min(inner_w // len(dots[0]), inner_h // len(dots)))
        shot = Image.open(self.artifact("demo-tools.png")).convert("L")
        x0, y0 = box.x + 2 - int(frame[0]), box.y + 2 - int(frame[1])
        wrong = [(x, y) for y, row in enumerate(dots) for x, black in enumerate(row)
                 if (shot.getpixel((x0 + x * scale + scale // 2, y0 + y * scale + scale // 2)) < 128) != black]
        self.check(not wrong, "the preview's %d x %d dots (scale %d) match the bytes sent (%d differ, first %s)"
                   % (len(dots[0]), len(dots), scale, len(wrong), wrong[:3]))

    def write_png(self):
        """A 48 x 40 PNG of black and white squares and a frame; its rows as set bits (black), top first."""
        from PIL import Image
        width, height = 48, 40
        black = [[((x // 6) + (y // 5)) % 3 == 0 or x in (0, width - 1) or y == 0 for x in range(width)]
                 for y in range(height)]
        image = Image.new("RGB", (width, height), "white")
        for y, row in enumerate(black):
            for x, b in enumerate(row):
                if b:
                    image.putpixel((x, y), (0, 0, 0))
        path = self.artifact("picture.png")
        image.save(path)
        mono = b""
        for row in black:
            for i in range(0, width, 8):
                mono += bytes([sum(0x80 >> bit for bit, b in enumerate(row[i:i + 8]) if b)])
        return path, width, height, mono


DEFAULTS_TEXT = {cid: text for cid, text, _ in DEFAULTS}

# The third page (demo/control_ids.h).
PRINTER_LIST, OPEN_LISTED = 520, 522
READ_STATUS, CUT, DRAWER, STATUS_BYTES = 530, 531, 532, 533
OPEN_PICTURE, PRINT_PICTURE, PICTURE_PREVIEW = 540, 546, 547
PRINT_TEXT, STATUS_LINE, FIRST_FLAG = 552, 560, 570
# The fourth page.
MARKUP_TEXT, MARKUP_PREVIEW, MARKUP_PRINT, MARKUP_BYTES, MARKUP_STATUS = 710, 713, 714, 715, 720
# Per build: the answering COM port of the rig, and the spooler port of the demo's queue.
ARCH_TOOLS = {"win64": ("COM24", "LPT5:"), "win32": ("COM14", "LPT6:")}
USB_CLASS = "{28d78fad-5a12-11d1-ae5b-0000f803a8c2}"
USB_ANSWERING = ("VID_0416&PID_5011", "D4")  # the rig's pty behind it answers status requests
# The rig's answers (tests/rig/rig.py): DLE EOT 1 16 (drawer), 2 32 (paper out), 3 12, 4 1E (near end);
# the label query 05 (head open, paper out).  Flag bits of velmora.h.
STATUS_TEXT = "实时状态 16 32 12 1E   标签状态 05"
STATUS_FLAGS = {0, 1, 3, 12}
NOT_CONNECTED_WORDS = "printer not connected: no device found or opened, or the write failed"  # uniErrorMessage(-1)
NOT_CONNECTED_TEXT = b"\xce\xb4\xc1\xac\xbd\xd3\xb4\xf2\xd3\xa1\xbb\xfa".decode("gbk")


def usb_reg(remove):
    """A .reg text that records the answering USB printer interface in the prefix (or removes it)."""
    hwid, inst = USB_ANSWERING
    fields = "USB#%s#%s#%s" % (hwid, inst, USB_CLASS)
    classes = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\DeviceClasses\\" + USB_CLASS
    enum = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Enum\\USB\\" + hwid
    if remove:
        return "REGEDIT4\r\n\r\n[-%s\\##?#%s]\r\n\r\n[-%s]\r\n" % (classes, fields, enum)
    esc = lambda v: v.replace("\\", "\\\\")
    return "\r\n".join([
        "REGEDIT4", "",
        "[%s\\%s]" % (enum, inst), '"ClassGUID"="%s"' % USB_CLASS, "",
        "[%s\\##?#%s]" % (classes, fields), '"DeviceInstance"="%s"' % esc("USB\\%s\\%s" % (hwid, inst)), "",
        "[%s\\##?#%s\\#]" % (classes, fields), '"SymbolicLink"="%s"' % esc("\\\\?\\" + fields), "",
        "[%s\\##?#%s\\#\\Control]" % (classes, fields), '"Linked"=dword:00000001', "", ""])


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    for name in ("source-dir", "prefix", "arch", "program", "probe", "artifacts", "out"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    rig = os.path.join(args.source_dir, "tests", "rig", "can-run-win32")
    if args.arch == "win32" and subprocess.run([rig, os.path.abspath(args.prefix)]).returncode != 0:
        print("SKIPPED: this machine cannot run 32-bit Windows programs under Wine (no 32-bit ELF support in "
              "the kernel); the 64-bit build of the same program runs this test")
        return 77
    missing = [tool for tool in ("Xvfb", "xdotool", "import") if shutil.which(tool) is None]
    if missing:
        print("FAIL: missing tools %s (Debian packages xvfb xdotool imagemagick)" % ", ".join(missing))
        return 1
    test = Test(args)
    started = time.time()
    try:
        test.run()
    except Failed as e:
        test.check(False, str(e))
    print("%s in %.0f s" % ("FAILED: %d checks" % len(test.failures) if test.failures else "passed",
                            time.time() - started))
    return 1 if test.failures else 0


if __name__ == "__main__":
    sys.exit(main())
