#!/usr/bin/python3
"""Makes a Wine prefix show the demonstration program's Chinese captions.

Debian's Wine draws Chinese text only with a font that has the glyphs:
Tahoma and Marlett from the fonts-wine package go into the prefix (message
boxes and dialogs use Tahoma), Tahoma and the dialog fonts are linked to
WenQuanYi Micro Hei (fonts-wqy-microhei), and the window's fonts "Comic
Sans MS" and "宋体" are replaced by it.

  gui_prefix.py WINE-RUN PREFIX ARCH [--test-desktop NAME | --interactive]

--test-desktop NAME  for a test on a screen without a window manager: the
                     program's windows are not managed (no 2 s stall when
                     they close) and the program and its test probe run on
                     their own Wine desktop NAME, apart from anything else
                     on the default desktop.
--interactive        undoes those test settings (the program on the user's
                     desktop, managed by the window manager).
"""
import os
import shutil
import subprocess
import sys
import tempfile

WINE_FONTS = "/usr/share/wine/fonts"
LINKED_FONT = "wqy-microhei.ttc,WenQuanYi Micro Hei"
PROGRAMS = ("Orvandel.exe", "orvandel_probe.exe")


def multi_sz(*strings):
    data = "".join(s + "\0" for s in strings) + "\0"
    return "hex(7):" + ",".join("%02x" % b for b in data.encode("utf-16-le"))


def registry_text(test_desktop, interactive, programs=PROGRAMS):
    lines = ["Windows Registry Editor Version 5.00", ""]
    lines += ["[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]"]
    for face in ("Comic Sans MS", "SimSun", "宋体"):
        lines.append('"%s"="WenQuanYi Micro Hei"' % face)
    lines += ["", "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontLink\\SystemLink]"]
    for face in ("Tahoma", "Tahoma Bold", "MS Shell Dlg", "MS Shell Dlg 2"):
        lines.append('"%s"=%s' % (face, multi_sz(LINKED_FONT)))
    lines.append("")
    if test_desktop or interactive:
        lines += forget_text(programs)
    if test_desktop:
        lines += ["[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\X11 Driver]" % programs[0], '"Managed"="N"', ""]
        for program in programs:
            lines += ["[HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s\\Explorer]" % program,
                      '"Desktop"="%s"' % test_desktop, ""]
    return "\r\n".join(lines) + "\r\n"


def forget_text(programs):
    lines = []
    for program in programs:
        lines += ["[-HKEY_CURRENT_USER\\Software\\Wine\\AppDefaults\\%s]" % program, ""]
    return lines


def import_registry(wine_run, prefix, arch, text, env):
    with tempfile.NamedTemporaryFile("wb", suffix=".reg", delete=False) as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))
        reg = f.name
    try:
        subprocess.run([wine_run, prefix, arch, "regedit", "/S", reg], check=True, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        os.unlink(reg)


def prepare(wine_run, prefix, arch, test_desktop=None, interactive=False, env=None, programs=PROGRAMS):
    """programs: the file names of the program and its probe (a test may run
    copies under names of its own, so that its settings touch no other run)."""
    # wine-run creates the prefix on first use and starts its server and port rig.
    import_registry(wine_run, prefix, arch, registry_text(test_desktop, interactive, programs), env)
    fonts = os.path.join(prefix, "drive_c", "windows", "Fonts")
    os.makedirs(fonts, exist_ok=True)
    for name in ("tahoma.ttf", "tahomabd.ttf", "marlett.ttf"):
        source = os.path.join(WINE_FONTS, name)
        target = os.path.join(fonts, name)
        if os.path.exists(source) and not os.path.exists(target):
            # Another run may be copying the same font: each writes its own
            # file and renames it into place, so none sees half a font.
            partial = "%s.%d" % (target, os.getpid())
            shutil.copy(source, partial)
            os.replace(partial, target)


def forget(wine_run, prefix, arch, programs, env=None):
    """Removes the per-program settings a test run made for its programs."""
    import_registry(wine_run, prefix, arch, "\r\n".join(["Windows Registry Editor Version 5.00", ""]
                                                          + forget_text(programs)) + "\r\n", env)


def main():
    wine_run, prefix, arch = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    rest = sys.argv[4:]
    test_desktop = rest[1] if rest[:1] == ["--test-desktop"] else None
    prepare(wine_run, prefix, arch, test_desktop=test_desktop, interactive="--interactive" in rest)


if __name__ == "__main__":
    main()
