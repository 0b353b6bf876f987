// The .NET binding against the real library and the virtual printer (run
// by ctest under Mono: VelmoraTests.exe REPO_ROOT SIM, with the directory of
// libvelmora.so on LD_LIBRARY_PATH).  The pages are those of
// tests/bindings/pages.json, checked by tests/bindings/check_pages.py.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Linq;
using System.Net;
using System.Net.Sockets;
using System.Text.RegularExpressions;
using Velmora;

// Enough JSON for pages.json (the test runs on Mono's core assemblies alone):
// objects, arrays, strings, integers, true, false, null.
sealed class Json
{
    readonly string s;
    int i;
    public Json(string text) { s = text; }
    void Blank() { while (i < s.Length && char.IsWhiteSpace(s[i])) ++i; }
    public object Value()
    {
        Blank();
        char c = s[i];
        if (c == '{')
        {
            var o = new Dictionary<string, object>();
            ++i;
            for (Blank(); s[i] != '}'; Blank())
            {
                var key = (string)Value();
                Blank(); ++i;  // ':'
                o[key] = Value();
                Blank();
                if (s[i] == ',') ++i;
            }
            ++i;
            return o;
        }
        if (c == '[')
        {
            var a = new List<object>();
            ++i;
            for (Blank(); s[i] != ']'; Blank())
            {
                a.Add(Value());
                Blank();
                if (s[i] == ',') ++i;
            }
            ++i;
            return a.ToArray();
        }
        if (c == '"')
        {
            var b = new System.Text.StringBuilder();
            for (++i; s[i] != '"'; ++i)
            {
                if (s[i] != '\\') { b.Append(s[i]); continue; }
                char e = s[++i];
                if (e == 'u') { b.Append((char)Convert.ToInt32(s.Substring(i + 1, 4), 16)); i += 4; }
                else b.Append(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
            }
            ++i;
            return b.ToString();
        }
        int start = i;
        while (i < s.Length && (char.IsLetterOrDigit(s[i]) || s[i] == '-')) ++i;
        string word = s.Substring(start, i - start);
        return word == "true" ? (object)true : word == "false" ? (object)false : word == "null" ? null : (object)int.Parse(word);
    }
}

static class VelmoraTests
{
    static string root, sim;
    static int failures;
    const int Bound = 60000;  // milliseconds any wait on the virtual printer may take

    static void Expect(bool ok, string what)
    {
        if (!ok) { Console.WriteLine("FAIL: " + what); ++failures; }
    }

    static VelmoraException Throws(Action a)
    {
        try { a(); } catch (VelmoraException e) { return e; }
        return null;
    }

    sealed class Sim : IDisposable
    {
        public readonly Process P;
        public readonly string Address, Out;
        public Sim(params string[] options)
        {
            Out = Path.Combine(Path.GetTempPath(), "velmora-cs-" + Guid.NewGuid().ToString("N"));
            var info = new ProcessStartInfo(sim, "--listen 0 --idle-timeout 20 --out " + Out + " " + string.Join(" ", options))
                { UseShellExecute = false, RedirectStandardOutput = true };
            P = Process.Start(info);
            string first = P.StandardOutput.ReadLine() ?? "";
            if (!first.StartsWith("listening on 127.0.0.1:")) throw new Exception("the virtual printer did not start: " + first);
            Address = "tcp:127.0.0.1:" + first.Substring(first.LastIndexOf(':') + 1);
        }
        public bool Keep;  // leave the pictures for a check after Dispose
        public void Dispose()
        {
            if (!P.HasExited) { P.Kill(); }
            P.WaitForExit(Bound);
            if (!Keep && Directory.Exists(Out)) Directory.Delete(Out, true);
        }
    }

    // The rows of uniErrorMessage's case table (tests/cases/errors.h).
    static List<KeyValuePair<int, string>> EnglishTexts()
    {
        var header = File.ReadAllText(Path.Combine(root, "Velmora/include/velmora.h"));
        var codes = Regex.Matches(header, @"#define (VELMORA_ERR_\w+) \((-?\d+)\)").Cast<Match>()
            .ToDictionary(m => m.Groups[1].Value, m => int.Parse(m.Groups[2].Value));
        codes["INT_MIN"] = int.MinValue;
        codes["INT_MAX"] = int.MaxValue;
        var table = File.ReadAllText(Path.Combine(root, "tests/cases/errors.h")).Split(new[] { "kEnglishTexts[] = {" }, 0)[1].Split(new[] { "};" }, 0)[0];
        return Regex.Matches(table, "\\{(VELMORA_ERR_\\w+|INT_M[AI][XN]|-?\\d+), \"([^\"]*)\"\\}").Cast<Match>()
            .Select(m => new KeyValuePair<int, string>(codes.ContainsKey(m.Groups[1].Value) ? codes[m.Groups[1].Value] : int.Parse(m.Groups[1].Value), m.Groups[2].Value))
            .ToList();
    }

    static void PrintPages(string address)
    {
        var pages = (Dictionary<string, object>)new Json(File.ReadAllText(Path.Combine(root, "tests/bindings/pages.json"))).Value();
        var r = (Dictionary<string, object>)pages["receipt"];
        var lab = (Dictionary<string, object>)pages["label"];
        Func<object, string, object> at = (o, k) => ((Dictionary<string, object>)o)[k];
        using (var p = Printer.Open(address))
        {
            p.Reset();
            p.Align(Alignment.Center);
            p.Text((string)r["title"] + "\n");
            p.Align(Alignment.Left);
            foreach (var line in (object[])r["lines"]) p.Text((string)line + "\n");
            p.Text((string)at(r["coded"], "text") + "\n", (CodePage)(int)at(r["coded"], "code_page"));
            p.Barcode((string)at(r["barcode"], "data"), (BarcodeType)(int)at(r["barcode"], "type"));
            p.QrCode((string)r["qr"], 6);
            p.Feed(48);
            p.Cut();
        }
        using (var p = Printer.Open(address))
        {
            var size = (object[])lab["size_mm"];
            p.LabelSize((int)size[0], (int)size[1]);
            object setup = lab["setup"];
            p.LabelSetup((int)at(setup, "speed"), (int)at(setup, "density"), (int)at(setup, "direction"));
            p.LabelClear();
            object t = lab["text"], b = lab["barcode"], q = lab["qr"];
            p.LabelText((int)at(t, "x"), (int)at(t, "y"), (string)at(t, "text"), (string)at(t, "font"));
            p.LabelBarcode((int)at(b, "x"), (int)at(b, "y"), (string)at(b, "data"), (string)at(b, "type"), (int)at(b, "height"));
            p.LabelQrCode((int)at(q, "x"), (int)at(q, "y"), (string)at(q, "data"), (int)at(q, "cell"));
            p.LabelPrint();
        }
    }

    static void ReceiptAndLabelPrintAsReadablePages()
    {
        string outDir;
        using (var s = new Sim("--jobs", "2") { Keep = true })
        {
            PrintPages(s.Address);
            Expect(s.P.WaitForExit(Bound) && s.P.ExitCode == 0, "the virtual printer ends after two jobs");
            outDir = s.Out;
        }
        var check = Process.Start(new ProcessStartInfo("/usr/bin/python3", string.Join(" ", Path.Combine(root, "tests/bindings/check_pages.py"), sim, Path.Combine(root, "tests/bindings/pages.json"), outDir))
            { UseShellExecute = false, RedirectStandardOutput = true });
        string said = check.StandardOutput.ReadToEnd();
        check.WaitForExit(Bound);
        Console.Write(said);
        Expect(check.ExitCode == 0, "the pages are accepted");
        if (check.ExitCode == 0) Directory.Delete(outDir, true);  // kept when they are not, to be looked at
    }

    static void ErrorsThrowWithCodeAndEnglishMessage()
    {
        var texts = EnglishTexts();
        Expect(texts.Count >= 10, "the case table is read");
        foreach (var row in texts) Expect(Library.ErrorMessage(row.Key) == row.Value, "message of " + row.Key);
        var table = texts.Where(r => r.Key < 0 && r.Key > -100).ToDictionary(r => r.Key, r => r.Value);
        using (var s = new Sim())
        using (var p = Printer.Open(s.Address))
        {
            var e = Throws(() => p.Align((Alignment)7));
            Expect(e != null && e.Code == ErrorCode.Argument && e.Message == table[-4], "a bad alignment throws Argument");
            e = Throws(() => p.Picture("/nonexistent/missing.png"));
            Expect(e != null && e.Code == ErrorCode.NoFile && e.Message == table[-3], "a missing file throws NoFile");
        }
        var listener = new TcpListener(IPAddress.Loopback, 0);
        listener.Start();
        int closedPort = ((IPEndPoint)listener.LocalEndpoint).Port;
        listener.Stop();
        foreach (var c in new[] { Tuple.Create("lpt:LPT1x", -4), Tuple.Create("com:COM3?parity=Z", -4), Tuple.Create("tcp:127.0.0.1:" + closedPort, -1) })
        {
            var e = Throws(() => Printer.Open(c.Item1));
            Expect(e != null && (int)e.Code == c.Item2 && e.Message == table[c.Item2], "opening " + c.Item1 + " throws " + c.Item2);
        }
        var unknown = Throws(() => Printer.Open("fax:123"));
        Expect(unknown != null && unknown.Code == ErrorCode.Argument && unknown.Message.Contains("unknown printer address"), "an unknown address");
    }

    static int OpenFds() => Directory.GetFileSystemEntries("/proc/self/fd").Length;

    static void DroppedOpen(string address) => Printer.Open(address);  // dropped without Dispose

    static void CloseTwiceUseAfterCloseAndDropLeakNothing()
    {
        var server = new TcpListener(IPAddress.Loopback, 0);
        server.Start();
        string address = "tcp:127.0.0.1:" + ((IPEndPoint)server.LocalEndpoint).Port;
        int before = OpenFds();
        var p = Printer.Open(address);
        var peer = server.AcceptSocket();
        peer.ReceiveTimeout = Bound;
        p.Write(new byte[] { 0x1b, 0x40 });
        p.Dispose();
        p.Dispose();
        Expect(p.IsClosed, "closed");
        var e = Throws(() => p.Feed(10));
        Expect(e != null && e.Code == ErrorCode.NotConnected, "use after close throws NotConnected");
        var got = new byte[16];
        Expect(peer.Receive(got) == 2 && peer.Receive(got) == 0, "written, then closed");
        peer.Close();
        var peers = new List<Socket>();
        for (int i = 0; i < 20; ++i)
        {
            DroppedOpen(address);
            peers.Add(server.AcceptSocket());
        }
        GC.Collect();
        GC.WaitForPendingFinalizers();
        foreach (var s in peers)
        {
            s.ReceiveTimeout = Bound;
            Expect(s.Receive(got) == 0, "a dropped printer is closed by its finaliser");
            s.Close();
        }
        server.Stop();
        Expect(OpenFds() <= before, "no descriptor left open (" + OpenFds() + " > " + before + ")");
    }

    static void ListAndStatusGiveRecordsAndFlags()
    {
        foreach (var info in Library.ListPrinters())
            Expect(new[] { "queue", "usb", "serial", "parallel" }.Contains(info.Kind) && info.Address.Contains(":"), "a printer record " + info.Address);
        using (var s = new Sim("--status", "paper-out,cover-open"))
        using (var p = Printer.Open(s.Address))
        {
            var report = p.StatusAsync(StatusRequest.OfflineCause).Result;
            Expect(report != null && report.Flags == (Status.CoverOpen | Status.PaperOut), "offline cause flags");
            Expect((p.Status().Flags & Status.Offline) != 0, "offline");
        }
        using (var s = new Sim("--status", "paper-out,cover-open"))
        using (var p = Printer.Open(s.Address))  // a job of its own: the printer tells the language from its start
        {
            var report = p.LabelStatusAsync().Result;
            Expect(report != null && report.Flags == (Status.HeadOpen | Status.PaperOut), "label status flags");
        }
        var header = File.ReadAllText(Path.Combine(root, "Velmora/include/velmora.h"));
        Func<string, int> macro = k => int.Parse(Regex.Match(header, "#define VELMORA_VERSION_" + k + " (\\d+)").Groups[1].Value);
        Expect(Library.Version == new Version(macro("MAJOR"), macro("MINOR"), macro("PATCH")), "the header's version");
    }

    // What the barcode reader of check_pages.py (zbarimg) reads in a picture.
    static string[] Symbols(string png)
    {
        var info = new ProcessStartInfo("zbarimg", "--raw -q \"" + png + "\"")
            { UseShellExecute = false, RedirectStandardOutput = true, RedirectStandardError = true };
        using (var zbar = Process.Start(info))
        {
            zbar.StandardError.ReadToEndAsync();  // its D-Bus complaints, not ours to show
            string said = zbar.StandardOutput.ReadToEnd();
            Expect(zbar.WaitForExit(Bound), "zbarimg ends");
            return said.Split(new[] { '\n' }, StringSplitOptions.RemoveEmptyEntries);
        }
    }

    // The width in the header of a PNG file.
    static int PngWidth(string png)
    {
        var b = File.ReadAllBytes(png);
        Expect(b.Length > 24 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G' && b[12] == 'I' && b[15] == 'R', png + " is a PNG file");
        return b[16] << 24 | b[17] << 16 | b[18] << 8 | b[19];
    }

    static void DocumentsPreviewAsTheirPrinterDrawsThem()
    {
        string dir = Path.Combine(Path.GetTempPath(), "velmora-cs-" + Guid.NewGuid().ToString("N"));
        Directory.CreateDirectory(dir);
        string ours = Environment.GetEnvironmentVariable("VELMORA_SIM");
        Environment.SetEnvironmentVariable("VELMORA_SIM", sim);
        try
        {
            // Both command sets: a centred title, a QR code the reader takes back, and a cut
            // after which nothing is drawn.
            foreach (var set in new[] { CommandSet.Native, CommandSet.Common })
                using (var d = new Document(set, 384))
                {
                    d.Markup("@align centre\nPreview\n@qr https://example.com/r/42\n@cut\n");
                    string path = Path.Combine(dir, set + ".png");
                    var written = d.Preview(path);
                    Expect(written.SequenceEqual(new[] { path }), set + ": one picture, at the path given (" + string.Join(", ", written) + ")");
                    if (written.Count != 1) continue;
                    Expect(PngWidth(path) == 384, set + ": 384 dots wide");
                    Expect(Symbols(path).SequenceEqual(new[] { "https://example.com/r/42" }), set + ": the QR code reads back");
                }
            // A receipt cut in two: the pieces keep their order, the QR code on the first.
            using (var d = new Document(CommandSet.Native, 576))
            {
                d.Markup("@qr https://example.com/r/43\n@cut\nSecond piece\n@cut\n");
                string path = Path.Combine(dir, "two.png");
                var written = d.Preview(path);
                Expect(written.SequenceEqual(new[] { path, Path.Combine(dir, "two-2.png") }), "two pieces, in order (" + string.Join(", ", written) + ")");
                if (written.Count == 2)
                {
                    Expect(PngWidth(written[0]) == 576 && PngWidth(written[1]) == 576, "both 576 dots wide");
                    Expect(Symbols(written[0]).SequenceEqual(new[] { "https://example.com/r/43" }), "the QR code on the first piece");
                    Expect(Symbols(written[1]).Length == 0, "no symbol on the second piece");
                }
            }
            // A virtual printer that is missing, and one that fails and says why.
            string failing = Path.Combine(dir, "failing-sim");
            File.WriteAllText(failing, "#!/bin/sh\necho 'velmora-sim: the disk is full' >&2\nexit 3\n");
            using (var chmod = Process.Start(new ProcessStartInfo("chmod", "+x \"" + failing + "\"") { UseShellExecute = false }))
                chmod.WaitForExit(Bound);
            var faults = new[] {
                Tuple.Create(Path.Combine(dir, "missing", "velmora-sim"), typeof(FileNotFoundException), "velmora-sim is not installed"),
                Tuple.Create(failing, typeof(InvalidOperationException), "velmora-sim: the disk is full") };
            foreach (var f in faults)
                using (var d = new Document(CommandSet.Native, 384))
                {
                    Environment.SetEnvironmentVariable("VELMORA_SIM", f.Item1);
                    d.Markup("Nothing drawn\n");
                    Exception thrown = null;
                    try { d.Preview(Path.Combine(dir, "fault.png")); }
                    catch (Exception e) { thrown = e; }
                    Expect(thrown != null && thrown.GetType() == f.Item2 && thrown.Message.Contains(f.Item3),
                           f.Item1 + ": " + f.Item2.Name + " saying '" + f.Item3 + "' (" + thrown + ")");
                    Expect(!File.Exists(Path.Combine(dir, "fault.png")), f.Item1 + ": nothing written");
                }
        }
        finally
        {
            Environment.SetEnvironmentVariable("VELMORA_SIM", ours);
            Directory.Delete(dir, true);
        }
    }

    static int Main(string[] args)
    {
        root = args[0];
        sim = args[1];
        var tests = new Action[] { ReceiptAndLabelPrintAsReadablePages, ErrorsThrowWithCodeAndEnglishMessage,
                                   CloseTwiceUseAfterCloseAndDropLeakNothing, ListAndStatusGiveRecordsAndFlags,
                                   DocumentsPreviewAsTheirPrinterDrawsThem };
        foreach (var t in tests)
        {
            int before = failures;
            try { t(); }
            catch (Exception e) { Console.WriteLine("FAIL: " + e); ++failures; }
            Console.WriteLine((failures == before ? "ok   " : "FAIL ") + t.Method.Name);
        }
        return failures == 0 ? 0 : 1;
    }
}
