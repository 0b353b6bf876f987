"""The Python binding against the real library and the virtual printer.

Environment: VELMORA_LIBRARY (the libvelmora.so to load) and VELMORA_SIM
(velmora-sim), both set by ctest.  The pages printed are those of
tests/bindings/pages.json, checked by tests/bindings/check_pages.py.
"""
import gc
import json
import os
import re
import socket
import subprocess
import sys

import pytest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "bindings", "python"))
import velmora  # noqa: E402

SIM = os.environ.get("VELMORA_SIM", os.path.join(ROOT, "build", "host", "sim", "velmora-sim"))
PAGES = os.path.join(ROOT, "tests", "bindings", "pages.json")
BOUND = 60  # seconds any wait on the virtual printer may take


def english_texts():
    """The rows of uniErrorMessage's case table (tests/cases/errors.h)."""
    header = open(os.path.join(ROOT, "Velmora", "include", "velmora.h")).read()
    codes = {m[0]: int(m[1]) for m in re.findall(r"#define (VELMORA_ERR_\w+) \((-?\d+)\)", header)}
    codes.update({"INT_MIN": -2**31, "INT_MAX": 2**31 - 1})
    table = open(os.path.join(ROOT, "tests", "cases", "errors.h")).read().split("kEnglishTexts[] = {")[1]
    rows = re.findall(r'\{(VELMORA_ERR_\w+|INT_M[AI][XN]|-?\d+), "([^"]*)"\}', table.split("};")[0])
    return [(codes[c] if c in codes else int(c), text) for c, text in rows]


class Sim:
    """velmora-sim listening on a free loopback port."""

    def __init__(self, out, *options):
        self.process = subprocess.Popen([SIM, "--listen", "0", "--out", str(out), "--idle-timeout", "20", *options],
                                        stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline().strip()
        assert first.startswith("listening on 127.0.0.1:"), first
        self.address = "tcp:127.0.0.1:" + first.rsplit(":", 1)[1]

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=BOUND)


@pytest.fixture
def sim(tmp_path):
    s = Sim(tmp_path / "out")
    yield s
    s.stop()


def print_pages(address):
    pages = json.load(open(PAGES, encoding="utf-8"))
    r, lab = pages["receipt"], pages["label"]
    with velmora.open(address) as p:
        p.reset()
        p.align(velmora.Alignment.CENTER)
        p.text(r["title"] + "\n")
        p.align(velmora.Alignment.LEFT)
        for line in r["lines"]:
            p.text(line + "\n")
        p.text(r["coded"]["text"] + "\n", code_page=r["coded"]["code_page"])
        p.barcode(r["barcode"]["data"], velmora.BarcodeType(r["barcode"]["type"]))
        p.qr_code(r["qr"], module=6)
        p.feed(48)
        p.cut()
    with velmora.open(address) as p:
        p.label_size(*lab["size_mm"])
        p.label_setup(**lab["setup"])
        p.label_clear()
        t, b, q = lab["text"], lab["barcode"], lab["qr"]
        p.label_text(t["x"], t["y"], t["text"], font=t["font"])
        p.label_barcode(b["x"], b["y"], b["data"], kind=b["type"], height=b["height"])
        p.label_qr_code(q["x"], q["y"], q["data"], cell=q["cell"])
        p.label_print()


def test_receipt_and_label_print_as_readable_pages(tmp_path):
    out = tmp_path / "out"
    s = Sim(out, "--jobs", "2")
    try:
        print_pages(s.address)
        assert s.process.wait(timeout=BOUND) == 0
    finally:
        if s.process.poll() is None:
            s.stop()
    check = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "tests", "bindings", "check_pages.py"), SIM, PAGES,
                            str(out)], capture_output=True, text=True, timeout=BOUND)
    assert check.returncode == 0, check.stdout + check.stderr


@pytest.mark.parametrize("code,text", english_texts())
def test_every_code_has_its_english_message(code, text):
    assert velmora.error_message(code) == text


def test_refusals_raise_with_code_and_english_message(sim, tmp_path):
    table = dict(english_texts())
    with velmora.open(sim.address) as p:
        with pytest.raises(velmora.VelmoraError) as e:
            p.align(7)
        assert e.value.code == velmora.ErrorCode.ARGUMENT == -4
        assert e.value.message == table[-4] and table[-4] in str(e.value)
        with pytest.raises(velmora.VelmoraError) as e:
            p.picture(tmp_path / "missing.png")
        assert (e.value.code, e.value.message) == (velmora.ErrorCode.NO_FILE, table[-3])
        (tmp_path / "not-a-picture.png").write_bytes(b"plain text")
        with pytest.raises(velmora.VelmoraError) as e:
            p.picture(tmp_path / "not-a-picture.png")
        assert e.value.code == velmora.ErrorCode.NOT_BITMAP
    for address, code in [("lpt:LPT1x", -4), ("com:COM3?parity=Z", -4), ("tcp:127.0.0.1:%d" % closed_port(), -1)]:
        with pytest.raises(velmora.VelmoraError) as e:
            velmora.open(address)
        assert (e.value.code, e.value.message) == (code, table[code]), address
    with pytest.raises(velmora.VelmoraError) as e:
        velmora.open("fax:123")
    assert e.value.code == velmora.ErrorCode.ARGUMENT and "unknown printer address" in e.value.message


def closed_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]  # nobody listens there once it is closed


def open_fds():
    return len(os.listdir("/proc/self/fd"))


def test_close_twice_use_after_close_and_drop_leak_nothing():
    with socket.socket() as server:
        server.bind(("127.0.0.1", 0))
        server.listen(64)
        server.settimeout(BOUND)
        address = "tcp:127.0.0.1:%d" % server.getsockname()[1]
        gc.collect()  # what earlier tests left to the collector
        before = open_fds()
        p = velmora.open(address)
        peer, _ = server.accept()
        p.write(b"\x1b@")
        p.close()
        p.close()  # closing again does nothing
        assert p.closed
        with pytest.raises(velmora.VelmoraError) as e:
            p.feed(10)
        assert e.value.code == velmora.ErrorCode.NOT_CONNECTED
        assert peer.recv(16) == b"\x1b@" and peer.recv(16) == b""  # written, then closed
        peer.close()
        peers = []
        for _ in range(20):  # dropped without close: the finaliser closes them
            velmora.open(address)
            peers.append(server.accept()[0])
        gc.collect()
        for peer in peers:
            peer.settimeout(BOUND)
            assert peer.recv(16) == b""
            peer.close()
        assert open_fds() == before


def test_printer_list_gives_records():
    printers = velmora.list_printers()
    assert isinstance(printers, list)
    for info in printers:
        assert isinstance(info, velmora.PrinterInfo)
        assert info.kind in ("queue", "usb", "serial", "parallel")
        assert info.address.split(":")[0] in ("queue", "usb", "com", "lpt")


def test_status_reads_give_flags(tmp_path):
    s = Sim(tmp_path / "out", "--status", "paper-out,cover-open")
    try:
        with velmora.open(s.address) as p:
            report = p.status(velmora.StatusRequest.OFFLINE_CAUSE)
            assert report is not None
            assert report.flags == velmora.Status.COVER_OPEN | velmora.Status.PAPER_OUT
            assert p.status(velmora.StatusRequest.PRINTER).flags & velmora.Status.OFFLINE
        with velmora.open(s.address) as p:  # a job of its own: the printer tells the language from its start
            label = p.label_status()
            assert label.flags == velmora.Status.HEAD_OPEN | velmora.Status.PAPER_OUT
    finally:
        s.stop()


def test_pictures_from_pil_and_numpy_print_the_same_dots(tmp_path):
    Image = pytest.importorskip("PIL.Image")
    np = pytest.importorskip("numpy")
    grey = np.tile(np.arange(0, 256, 4, dtype=np.uint8), (32, 1))  # 64 x 32, dark to light
    out = tmp_path / "out"
    s = Sim(out, "--jobs", "2")
    try:
        for picture in (Image.fromarray(grey), grey):
            with velmora.open(s.address) as p:
                p.picture(picture, tone=velmora.Tone.ORDERED)
        assert s.process.wait(timeout=BOUND) == 0
    finally:
        if s.process.poll() is None:
            s.stop()
    a, b = (open(out / n, "rb").read() for n in ("receipt-0001.png", "receipt-0002.png"))
    assert a == b


def test_version_is_the_headers():
    header = open(os.path.join(ROOT, "Velmora", "include", "velmora.h")).read()
    want = tuple(int(re.search(r"#define VELMORA_VERSION_%s (\d+)" % k, header).group(1))
                 for k in ("MAJOR", "MINOR", "PATCH"))
    assert velmora.library_version() == want


def serial_lines():
    """The rows of the shared serial line table (tests/cases/serial.h) that
    an address can state."""
    table = open(os.path.join(ROOT, "tests", "cases", "serial.h")).read()
    rows = re.findall(r'\{"([^"]+)", (\d+), (\d+), \'(.)\', (\d+), VELMORA_FLOW_(\w+), (true|false)\}', table)
    flows = {"NONE": "none", "XON_XOFF": "xon", "RTS_CTS": "rts", "DTR_DSR": "dtr"}
    return [(what, int(rate), int(bits), parity, int(stop), flows[flow], refused == "true")
            for what, rate, bits, parity, stop, flow, refused in rows if parity.isupper()]


@pytest.mark.parametrize("what,rate,bits,parity,stop,flow,refused", serial_lines())
def test_serial_addresses_set_the_line(what, rate, bits, parity, stop, flow, refused):
    """As the library's own test of the table on a pseudo-terminal: it runs
    8 data bits without parity only, and Linux has no DTR/DSR flow control,
    so those lines are refused as line settings."""
    import termios
    master, slave = os.openpty()
    address = "com:%s?baud=%d&data=%d&parity=%s&stop=%d&flow=%s" % (os.ttyname(slave), rate, bits, parity, stop, flow)
    try:
        if refused or bits != 8 or parity != "N" or flow == "dtr":
            with pytest.raises(velmora.VelmoraError) as e:
                velmora.open(address)
            assert e.value.code == (velmora.ErrorCode.ARGUMENT if refused else velmora.ErrorCode.SERIAL_SETUP)
            return
        with velmora.open(address):
            iflag, _, cflag, _, _, ospeed, _ = termios.tcgetattr(slave)
            assert ospeed == getattr(termios, "B%d" % rate)
            assert bool(cflag & termios.CSTOPB) == (stop == 2)
            assert bool(cflag & termios.CRTSCTS) == (flow == "rts")
            assert bool(iflag & termios.IXON) == (flow == "xon")
    finally:
        os.close(master)
        os.close(slave)


def test_a_device_path_that_is_no_serial_line_opens_as_a_parallel_port(tmp_path):
    import threading
    fifo = tmp_path / "printer"
    os.mkfifo(fifo)
    got = []
    reader = threading.Thread(target=lambda: got.append(open(fifo, "rb").read()))
    reader.start()
    with velmora.open(str(fifo)) as p:
        p.write(b"\x1b@")
        p.feed(24)
    reader.join(BOUND)
    assert got == [b"\x1b@\x1bJ\x18"]


def document_row(what):
    """(paper dots, markup, bytes) of a uniPrintMarkup row of tests/cases/document.h."""
    source = open(os.path.join(ROOT, "tests", "cases", "document.h"), encoding="utf-8").read()
    row = source.split('{"%s", ' % what, 1)[1].split("})},", 1)[0]
    c_string = lambda s: s.encode().decode("unicode_escape").encode("latin-1")  # noqa: E731
    names = {m[0]: m[1] for m in re.findall(r"inline const Bytes (\w+) = B\(\{([^}]*)\}\);", source)}
    expected = b""
    for part in re.findall(r'B\(\{([^}]*)\}\)|B\("((?:[^"\\]|\\.)*)"\)|\b(k[A-Z]\w*)\b', row.split("Concat(", 1)[1]):
        if part[2] and part[2] in names:
            expected += bytes(int(x, 16) for x in names[part[2]].split(","))
        elif part[0]:
            expected += bytes(int(x, 16) for x in part[0].split(","))
        elif part[1]:
            expected += c_string(part[1])
    markup = c_string(re.search(r'uniPrintMarkup\(d, "((?:[^"\\]|\\.)*)"', row).group(1))
    return int(row.split(",", 1)[0]), markup, expected


def test_a_markup_document_reaches_the_printer_and_a_fault_names_its_place():
    paper, markup, expected = document_row("markup")
    assert expected.endswith(b"Hi\n\x1b\x21\x00\x1d\x56\x00")  # the row was read
    with socket.socket() as server:
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        server.settimeout(BOUND)
        with velmora.Document(velmora.CommandSet.NATIVE, paper) as d, \
                velmora.open("tcp:127.0.0.1:%d" % server.getsockname()[1]) as p:
            peer, _ = server.accept()
            peer.settimeout(BOUND)
            assert d.profile == (velmora.CommandSet.NATIVE, paper)
            d.markup(markup)
            assert d.read() == expected
            d.print_to(p)
            d.print_to(p)  # the document keeps its bytes
            with pytest.raises(velmora.MarkupError) as e:
                d.markup("ok\n@align middle")
            assert e.value.code == velmora.ErrorCode.MARKUP == -10
            assert e.value.message == "line 2, column 8: expected one of: left, centre, center, right"
            assert d.read() == expected  # a fault adds nothing
            d.clear()
            assert d.read() == b""
            p.set_profile(velmora.CommandSet.NATIVE, paper)
            assert p.profile == (velmora.CommandSet.NATIVE, paper)
            with pytest.raises(velmora.MarkupError):
                p.markup("@bogus")  # nothing is sent
            p.write(b"!")
        received = b""
        while len(received) < 2 * len(expected) + 1:
            chunk = peer.recv(4096)
            if not chunk:
                break
            received += chunk
        peer.close()
        assert received == expected + expected + b"!"
        assert d.closed


def test_a_document_previews_as_its_printer_draws_it(tmp_path):
    import zxingcpp
    from PIL import Image
    # Both command sets: a centred title, a QR code the reader takes back,
    # and a cut after which nothing is drawn.
    for command_set in (velmora.CommandSet.NATIVE, velmora.CommandSet.COMMON):
        with velmora.Document(command_set, 384) as d:
            d.markup("@align centre\nPreview\n@qr https://example.com/r/42\n@cut\n")
            written = d.preview(tmp_path / f"{command_set.name}.png")
        assert written == [str(tmp_path / f"{command_set.name}.png")]
        with Image.open(written[0]) as page:
            assert page.width == 384
            assert [r.text for r in zxingcpp.read_barcodes(page)] == ["https://example.com/r/42"]
    # A receipt cut in two: the pieces keep their order, the QR code on the first.
    with velmora.Document(velmora.CommandSet.NATIVE, 576) as d:
        d.markup("@qr https://example.com/r/43\n@cut\nSecond piece\n@cut\n")
        written = d.preview(tmp_path / "two.png")
    assert written == [str(tmp_path / "two.png"), str(tmp_path / "two-2.png")]
    with Image.open(written[0]) as first, Image.open(written[1]) as second:
        assert [r.text for r in zxingcpp.read_barcodes(first)] == ["https://example.com/r/43"]
        assert zxingcpp.read_barcodes(second) == []
