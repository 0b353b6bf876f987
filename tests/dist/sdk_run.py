"""Runs what a release holds against the virtual printer: sdk_hello.c built
against the release's header and library, and the release's velmora tool.
Shared by the Windows SDK check (MinGW, Wine) and the Debian check."""
import os
import shutil
import subprocess

BOUND = 120


def on_virtual_printer(sim, outdir, argv):
    """Runs argv with {port} replaced by a fresh virtual printer's port; one
    job.  Returns (exit status, output, pages printed, job log)."""
    printer = subprocess.Popen([sim, "--listen", "0", "--out", outdir, "--jobs", "1", "--idle-timeout", "30"],
                               stdout=subprocess.PIPE, text=True)
    try:
        port = printer.stdout.readline().strip().rsplit(":", 1)[1]
        run = subprocess.run([a.replace("{port}", port) for a in argv], capture_output=True, text=True,
                             timeout=BOUND)
        printer.wait(timeout=BOUND)
    finally:
        if printer.poll() is None:
            printer.kill()
            printer.wait()
    pages = sorted(f for f in os.listdir(outdir) if f.endswith(".png")) if os.path.isdir(outdir) else []
    log_path = os.path.join(outdir, "job-0001.log")
    log = open(log_path).read() if os.path.exists(log_path) else ""
    return run.returncode, run.stdout + run.stderr, pages, log


def check_print(what, result, version, failures):
    code, output, pages, log = result
    if code != 0:
        failures.append("%s: exit %d: %s" % (what, code, output.strip()))
    elif version and ("velmora.h %s" % version) not in output:
        failures.append("%s: says %r, expected version %s" % (what, output.strip(), version))
    if not pages:
        failures.append("%s: the virtual printer printed no page" % what)
    if " skip " in log:
        failures.append("%s: the virtual printer skipped commands:\n%s" % (what, log))


def run_tool(what, sim, work, velmora, failures):
    """velmora print and status against the virtual printer."""
    result = on_virtual_printer(sim, os.path.join(work, "tool-print"),
                                velmora + ["print", "tcp:127.0.0.1:{port}", "--text", "Hello from velmora"])
    check_print(what + " print", result, None, failures)
    code, output, _, _ = on_virtual_printer(sim, os.path.join(work, "tool-status"),
                                            velmora + ["status", "tcp:127.0.0.1:{port}"])
    if code != 0 or "ready" not in output:
        failures.append("%s status: exit %d: %s" % (what, code, output.strip()))


def run_sdk_program(src, sdk, folder, tool, work, sim, runner):
    """Builds sdk_hello.c with MinGW against the unpacked SDK and runs it
    and the SDK's velmora.exe under Wine."""
    failures = []
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    exe = os.path.join(work, "sdk_hello.exe")
    build = subprocess.run([tool + "-gcc", "-Wall", "-Werror", "-I", os.path.join(sdk, "include"),
                            os.path.join(src, "tests", "dist", "sdk_hello.c"), "-L", os.path.join(sdk, folder, "lib"),
                            "-lVelmora", "-o", exe], capture_output=True, text=True, timeout=BOUND)
    if build.returncode != 0:
        return ["%s: building against the SDK failed:\n%s" % (folder, build.stderr)]
    # The program and the DLL as a user places them: side by side.
    shutil.copy(os.path.join(sdk, folder, "bin", "Velmora.dll"), work)
    picture = os.path.join(src, "examples", "photo.jpg")
    version = os.path.basename(sdk).split("-")[1]
    result = on_virtual_printer(sim, os.path.join(work, "program"),
                                runner + [exe, "127.0.0.1", "{port}", "Z:" + picture.replace("/", "\\")])
    check_print("%s: sdk_hello.exe" % folder, result, version, failures)
    run_tool("%s: velmora.exe" % folder, sim, work, runner + [os.path.join(sdk, folder, "bin", "velmora.exe")],
             failures)
    return failures
