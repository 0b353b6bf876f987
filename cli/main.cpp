// velmora: the library from a shell.  Lists the printers, asks one for its
// status, prints text, a picture or a file of raw bytes on it, cuts the
// paper, kicks the cash drawer.  Built on the public API alone (velmora.h)
// on POSIX systems and Windows; the printer is named by an address
// (docs/addresses.md, Velmora/core/address.h).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#endif

#include <velmora.h>

#include "address.h"

namespace {

// Exit statuses (also in --help and the README).
constexpr int kExitDone = 0;
constexpr int kExitPrinter = 1;   // the printer could not be reached, or refused or failed a command
constexpr int kExitUsage = 2;     // wrong usage, a bad address, a file that cannot be read
constexpr int kExitProblem = 3;   // status: the printer reports a problem
constexpr int kExitNoAnswer = 4;  // status: the printer did not answer

constexpr int kDefaultTimeoutMs = 10000;
// Reads wait the smaller of this and --timeout: --timeout 200 gives 200 ms, the default 10000
// gives 1000 ms.
constexpr int kReadLimitMs = 1000;

const char kUsage[] = "velmora " VELMORA_VERSION_STRING
                      " - receipt and label printers from the command line\n"
                      "\n"
                      "Usage:\n"
                      "  velmora list\n"
                      "  velmora status ADDRESS [--label]\n"
                      "  velmora print ADDRESS (--text TEXT | --picture FILE | --raw FILE | --markup FILE) [OPTIONS]\n"
                      "  velmora cut ADDRESS [--partial] [--feed N]\n"
                      "  velmora drawer ADDRESS [--pin 2|5] [--pulse MS]\n"
                      "  velmora --help | --version\n"
                      "\n"
                      "Addresses (docs/addresses.md):\n"
                      "  usb:                   the first USB printer\n"
                      "  usb:N                  the USB printer at position N of the list\n"
                      "  usb:VVVV:PPPP          the USB printer with these vendor and product ids (hexadecimal)\n"
                      "  com:NAME[?SETTINGS]    a serial port: com:COM3, com:/dev/ttyUSB0?baud=115200;\n"
                      "                         settings baud=, data=5..8, parity=none|even|odd|mark|space,\n"
                      "                         stop=1|2, flow=none|xonxoff|rtscts|dtrdsr, joined by &\n"
                      "                         (default 9600 bits per second, 8 data bits, no parity, 1 stop bit)\n"
                      "  lpt:NAME               a parallel port or printer device: lpt:LPT1, lpt:/dev/usb/lp0\n"
                      "  tcp:HOST[:PORT]        a network printer (IPv4 address or host name; port 9100)\n"
                      "  queue:NAME             a print queue of the system's spooler\n"
                      "`velmora list` prints the address of every printer it finds.\n"
                      "\n"
                      "print:\n"
                      "  --text TEXT            UTF-8 text (a line feed is added if it does not end in one)\n"
                      "  --codepage N           the printer's character table for the text: 437 (default), 850,\n"
                      "                         852, 858, 860, 863, 865, 866, 1252, 936, 54936 or 950\n"
                      "  --picture FILE         a PNG, JPEG, GIF or BMP picture\n"
                      "  --width N              dots per row of the picture (default: its own width)\n"
                      "  --paper DOTS           the paper's printable width (384: 58 mm, 576: 80 mm); a wider\n"
                      "                         picture printed at its own width is fitted to it\n"
                      "  --tone METHOD          fs (Floyd-Steinberg, default), atkinson, ordered or threshold\n"
                      "  --raw FILE             bytes sent unchanged (- reads standard input)\n"
                      "  --markup FILE          a receipt in markup (docs/markup.md; - reads standard input),\n"
                      "                         for the paper of --paper (default 576); a fault is told with\n"
                      "                         its line and column and nothing is sent\n"
                      "  --cut                  feed the paper past the cutter and cut it afterwards\n"
                      "status:\n"
                      "  --label                ask as a label (TSPL) printer instead of a receipt printer\n"
                      "cut:\n"
                      "  --partial              leave a point uncut\n"
                      "  --feed N               feed N motion units (1..255) before cutting\n"
                      "drawer:\n"
                      "  --pin 2|5              the drawer connector's pin (default 2)\n"
                      "  --pulse MS             the kick pulse, 2..510 ms (default 100)\n"
                      "every command that opens a printer:\n"
                      "  --timeout MS           give up when the printer takes nothing for MS milliseconds\n"
                      "                         (default 10000; status waits at most 1000 ms for an answer)\n"
                      "\n"
                      "Exit status: 0 done; 1 the printer could not be reached or failed; 2 wrong usage,\n"
                      "a bad address or a file that cannot be read; 3 (status) the printer reports a\n"
                      "problem; 4 (status) the printer did not answer.\n";

// What the library's results mean, for people.
std::string Explain(int code) {
    switch (code) {
    case VELMORA_ERR_NOT_CONNECTED: return "no printer there, it is in use, or it stopped taking data";
    case VELMORA_ERR_SERIAL_SETUP: return "the serial port refused these line settings";
    case VELMORA_ERR_NO_FILE: return "the file cannot be opened";
    case VELMORA_ERR_ARGUMENT: return "an argument is wrong or out of range";
    case VELMORA_ERR_NOT_BITMAP: return "the file is no picture this library reads, or it is damaged";
    case VELMORA_ERR_16_COLOUR: return "16-colour bitmaps are not supported";
    case VELMORA_ERR_NO_MEMORY: return "the picture is beyond the library's limits, or memory ran out";
    case VELMORA_ERR_ACCESS_DENIED: return "this user may not open the device (see the README: groups lp and dialout)";
    case VELMORA_ERR_UNSUPPORTED: return "the printer's command set has no such command";
    default: return "error " + std::to_string(code);
    }
}

// The command line after the command and its address: options with their
// values, each given at most once.
struct Options {
    // A flag that takes no value is stored with an empty string, so presence in the map is what
    // counts.
    std::map<std::string, std::string> values;
    bool Has(const std::string &name) const { return values.count(name) != 0; }
    const std::string &Get(const std::string &name) const { return values.at(name); }
};

// One option a command accepts; takesValue decides whether ReadOptions consumes the next argument
// as its value.
struct OptionRule {
    const char *name;
    bool takesValue;
};

// Ends the process with status 2. std::exit does not destroy the locals of its callers, so it
// belongs before a printer is open. Callers rely on [[noreturn]]: they use a pointer right after
// the null test that leads here.
[[noreturn]] void UsageError(const std::string &message) {
    std::fprintf(stderr, "velmora: %s\n(velmora --help tells how to use it)\n", message.c_str());
    std::exit(kExitUsage);
}

// Reads args[from] onwards and ends in UsageError at the first mistake, so the caller gets only
// options named in `known`. Names must match exactly: "--feed 3" is read, "--feed=3" is an unknown
// option.
Options ReadOptions(const std::vector<std::string> &args, std::size_t from, const std::vector<OptionRule> &known) {
    Options options;
    for (std::size_t i = from; i < args.size(); ++i) {
        const OptionRule *option = nullptr;
        for (const auto &s : known) {
            if (args[i] == s.name) option = &s;
        }
        if (option == nullptr) UsageError("unknown option \"" + args[i] + "\" here");
        if (options.Has(option->name)) UsageError(std::string(option->name) + " is given twice");
        std::string value;
        if (option->takesValue) {
            // Tested before ++i, which would otherwise step past the end. The next argument is
            // taken whatever it looks like, so "--text --cut" prints the text "--cut" and cuts
            // nothing.
            if (i + 1 >= args.size()) UsageError(std::string(option->name) + " needs a value");
            value = args[++i];
        }
        options.values[option->name] = value;
    }
    return options;
}

// Value of a numeric option, or `fallback` when it was not given. The fallback is not held to
// low..high, so Print can pass 0 with a range from 1 and tell "not given" from a number the user
// typed.
int Number(const Options &options, const char *name, int fallback, int low, int high) {
    if (!options.Has(name)) return fallback;
    const std::string &text = options.Get(name);
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end at "x" and fails. The
    // empty string needs its own test, because there end already points at the terminator. A
    // number too big for long comes back as the largest or smallest long, which the range test
    // refuses with the ranges used here.
    if (text.empty() || *end != '\0' || value < low || value > high)
        UsageError(std::string(name) + " takes a number " + std::to_string(low) + ".." + std::to_string(high) +
                   ", not \"" + text + "\"");
    return static_cast<int>(value);
}

// --- the platform's few differences -------------------------------------

#if defined(_WIN32)
// Arguments arrive in UTF-16; the tool works in UTF-8, and hands file
// names to the library in the ANSI code page, as its exports take them.
std::string Narrow(const wchar_t *text, UINT codePage) {
    // The length -1 makes the call count the terminating NUL: "ab" gives size 3, the second call
    // fills three characters and the resize trims them to 2. When the conversion fails, size is 0
    // and the single NUL put in its place is trimmed to an empty string.
    const int size = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size : 1, '\0');
    if (size > 0) WideCharToMultiByte(codePage, 0, text, -1, &out[0], size, nullptr, nullptr);
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::wstring Widen(const std::string &utf8) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size : 1, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &out[0], size);
    out.resize(wcslen(out.c_str()));
    return out;
}

// Goes by way of UTF-16, because the Windows functions convert between a code page and UTF-16, not
// between two code pages.
std::string LibraryPath(const std::string &utf8) { return Narrow(Widen(utf8).c_str(), CP_ACP); }
// _wfopen takes the UTF-16 name, so this open does not depend on the ANSI code page. Binary mode
// keeps CR LF pairs and 0x1A bytes as they are in the file.
std::FILE *OpenForReading(const std::string &utf8) { return _wfopen(Widen(utf8).c_str(), L"rb"); }
#else
std::string LibraryPath(const std::string &utf8) { return utf8; }
std::FILE *OpenForReading(const std::string &path) { return std::fopen(path.c_str(), "rb"); }
#endif

// The dotted IPv4 address of a host, which may be one already.
bool ResolveIPv4(const std::string &host, std::string *dotted) {
    addrinfo hints{};
    // Asking for AF_INET alone is what makes the cast to sockaddr_in below valid; a host with only
    // IPv6 addresses is not found.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    char text[INET_ADDRSTRLEN] = {};
    const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    // The address lies inside the list getaddrinfo made, so it is turned into text before
    // freeaddrinfo. Only the first address is used, and *dotted stays untouched on failure.
    const bool ok = inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) != nullptr;
    freeaddrinfo(found);
    if (ok) *dotted = text;
    return ok;
}

// --- opening ------------------------------------------------------------

int Open(const std::string &text, const Options &options) {
    // Returns only with an open printer: a bad address or timeout exits with 2, a failed open with
    // 1. Callers therefore read their own options first and do not test the handle, but they must
    // close it, through Finish or uniClose.
    const velmora::address::Parsed parsed = velmora::address::Parse(text);
    if (!parsed.ok) UsageError(parsed.error);
    const int timeout = Number(options, "--timeout", kDefaultTimeoutMs, 1, 3600000);
    const velmora::address::Address &a = parsed.address;
    int printer = VELMORA_ERR_NOT_CONNECTED;
    switch (a.kind) {
    case velmora::address::Kind::kUsb:
        printer = a.usbBy == velmora::address::UsbBy::kIds        ? uniOpenUsbByVidPid(a.vendorId, a.productId)
                  : a.usbBy == velmora::address::UsbBy::kPosition ? uniOpenUsbEx(a.position)
                                                                  : uniOpenUsb();
        break;
    case velmora::address::Kind::kCom:
        printer = uniOpenComEx(LibraryPath(a.name).c_str(), a.baud, a.dataBits, a.parity, a.stopBits, a.flow);
        break;
    case velmora::address::Kind::kLpt: printer = uniOpenLpt(LibraryPath(a.name).c_str()); break;
    case velmora::address::Kind::kTcp: {
        std::string ip;
        if (uniInitNetSev() == 0 || !ResolveIPv4(a.name, &ip)) {
            std::fprintf(stderr, "velmora: cannot find the IPv4 address of %s\n", a.name.c_str());
            std::exit(kExitPrinter);
        }
        printer = uniConnectNetPortByIp(ip.c_str(), a.port, 0);
        break;
    }
    case velmora::address::Kind::kQueue: printer = uniOpenPrinterQueue(a.name.c_str()); break;
    }
    if (printer < 0) {
        std::fprintf(stderr, "velmora: cannot open %s: %s\n", text.c_str(), Explain(printer).c_str());
        std::exit(kExitPrinter);
    }
    // A printer that answers status requests answers at once: reads wait a
    // second at most (less when the limit is smaller).
    uniSetTimeLimits(printer, timeout, std::min(timeout, kReadLimitMs));
    return printer;
}

// Closes the printer (a queue's job is printed then) and turns a command's
// result into the exit status.
int Finish(int printer, int result, const char *what) {
    // The close comes before the result is looked at, so the handle is released after a failed
    // command too. The close's own result counts only when the command succeeded: a job whose end
    // was not taken must not exit with 0.
    const int closed = uniClose(printer);
    if (result < 0) {
        std::fprintf(stderr, "velmora: %s failed: %s\n", what, Explain(result).c_str());
        return result == VELMORA_ERR_NOT_CONNECTED ? kExitPrinter : kExitUsage;
    }
    if (closed == 0) {
        std::fprintf(stderr, "velmora: %s: the printer did not take the end of the job\n", what);
        return kExitPrinter;
    }
    return kExitDone;
}

// --- what print sends ---------------------------------------------------

// Everything a print needs, read and checked before the printer is opened:
// a wrong option or an unreadable file sends nothing.
struct Job {
    // The text itself for --text, otherwise a file name; "-" stands for standard input with --raw
    // and --markup only.
    std::string value;  // the source option's value
    int codePage = 437;
    int width = 0;
    int tone = VELMORA_TONE_FLOYD_STEINBERG;
    int paperDots = 0;        // --paper: the printable width, 0 unknown
    // The markup is kept here too, with a NUL at its end.
    std::vector<char> bytes;  // --raw
};

void PrepareText(Job &job, const Options &options) {
    // The empty test comes first, since back() on an empty string is undefined. Empty text becomes
    // a single line feed.
    if (job.value.empty() || job.value.back() != '\n') job.value += '\n';
    job.codePage = Number(options, "--codepage", 437, 1, 65535);
}

int SendText(int printer, const Job &job) {
    return PrintTextUtf8(printer, job.codePage, -1, job.value.c_str(), static_cast<int>(job.value.size()));
}

void PreparePicture(Job &job, const Options &options) {
    static const std::map<std::string, int> kTones = {{"fs", VELMORA_TONE_FLOYD_STEINBERG},
                                                      {"atkinson", VELMORA_TONE_ATKINSON},
                                                      {"ordered", VELMORA_TONE_ORDERED},
                                                      {"threshold", VELMORA_TONE_THRESHOLD}};
    if (options.Has("--tone")) {
        const auto found = kTones.find(options.Get("--tone"));
        if (found == kTones.end())
            UsageError("--tone takes fs, atkinson, ordered or threshold, not \"" + options.Get("--tone") + "\"");
        job.tone = found->second;
    }
    job.width = Number(options, "--width", 0, 1, 524280);
    // Opened only to prove the file readable before the printer is touched. SendPicture passes the
    // name on, not this stream, so the file must stay in place until then; whether it holds a
    // picture is not checked here.
    std::FILE *file = OpenForReading(job.value);
    if (file == nullptr) UsageError("cannot read " + job.value + ": " + std::strerror(errno));
    std::fclose(file);
}

int SendPicture(int printer, const Job &job) {
    return uniPrintPicture(printer, LibraryPath(job.value).c_str(), job.width, job.tone, 0);
}

// Reads the whole input into memory, so a file that fails half way sends nothing. PrepareMarkup
// uses it to load its text.
void PrepareRaw(Job &job, const Options &) {
    std::FILE *file = job.value == "-" ? stdin : OpenForReading(job.value);
    if (file == nullptr) UsageError("cannot read " + job.value + ": " + std::strerror(errno));
    char block[65536];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, file)) > 0;)
        job.bytes.insert(job.bytes.end(), block, block + n);
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart. It
    // must be asked before fclose, after which the stream may no longer be used.
    const bool failed = std::ferror(file) != 0;
    if (file != stdin) std::fclose(file);
    if (failed) UsageError("cannot read " + job.value);
    // uniWrite gets its length as an int, and 0x7FFFFFFF is the largest one; with a byte more the
    // cast in SendRaw would yield a wrong length.
    if (job.bytes.size() > 0x7FFFFFFF) UsageError(job.value + " is larger than 2 GiB");
}

int SendRaw(int printer, const Job &job) {
    // An empty file counts as success without a write; the 1 passes the result >= 0 tests in
    // Print, so --cut still works.
    return job.bytes.empty() ? 1 : uniWrite(printer, job.bytes.data(), static_cast<int>(job.bytes.size()));
}

// Markup is composed once into a document before the printer is opened: a
// fault is told with its place, and nothing is sent.
void PrepareMarkup(Job &job, const Options &options) {
    PrepareRaw(job, options);
    // The text is handed over as a C string, so a NUL inside it would hide whatever follows. The
    // search has to come before the terminator is added, or it would find that one.
    if (std::find(job.bytes.begin(), job.bytes.end(), '\0') != job.bytes.end())
        UsageError(job.value + " is no text (it holds a NUL byte)");
    job.bytes.push_back('\0');
    // Written back into the job, so Print finds 576 after this call and sets the printer's profile
    // to the same width the markup is tried with here.
    if (job.paperDots == 0) job.paperDots = 576;
    // A trial run: the document stands in for the printer, and the markup goes through the same
    // uniPrintMarkup that SendMarkup calls later.
    const int document = uniDocCreate(VELMORA_COMMANDS_NATIVE, job.paperDots);
    if (document < 0) UsageError("--paper " + std::to_string(job.paperDots) + ": " + Explain(document));
    char why[256] = "";
    const int result = uniPrintMarkup(document, job.bytes.data(), why, sizeof why);
    // Freed before the result is looked at, because both error paths below exit the process.
    uniDocFree(document);
    if (result == VELMORA_ERR_MARKUP) {
        std::fprintf(stderr, "velmora: %s: %s\n", job.value.c_str(), why);
        std::exit(kExitUsage);
    }
    if (result < 0) UsageError(job.value + ": " + Explain(result));
}

// No buffer for a fault is passed, since PrepareMarkup has already run these bytes at this width.
int SendMarkup(int printer, const Job &job) { return uniPrintMarkup(printer, job.bytes.data(), nullptr, 0); }

// What `print` can send: exactly one of these options per call (each is
// an option of print that takes a value; a new kind of content is one more
// row and its two functions).
struct Source {
    const char *option;
    // prepare runs before the open and may exit through UsageError. send runs after it and has to
    // return a negative code on failure, since an exit there would skip the close in Finish.
    void (*prepare)(Job &job, const Options &options);
    int (*send)(int printer, const Job &job);
};
const Source kSources[] = {
    {"--text", PrepareText, SendText},
    {"--picture", PreparePicture, SendPicture},
    {"--raw", PrepareRaw, SendRaw},
    {"--markup", PrepareMarkup, SendMarkup},
};

// --- the commands ----------------------------------------------------------

int List() {
    // uniListPrinters returns the size it needs: with a need of 5000 the buffer grows from 4096 to
    // 5000 and the list is asked for again, as often as the need still exceeds the buffer. The
    // size is cast to int because a negative error code compared with an unsigned size would count
    // as huge and end up in resize.
    std::vector<char> buffer(4096);
    int need;
    while ((need = uniListPrinters(buffer.data(), static_cast<int>(buffer.size()))) > static_cast<int>(buffer.size()))
        buffer.resize(need);
    if (need < 0) {
        std::fprintf(stderr, "velmora: cannot list the printers: %s\n", Explain(need).c_str());
        return kExitPrinter;
    }
    const auto printers = velmora::address::FromPrinterList(buffer.data());
    std::size_t width = 0;
    for (const auto &p : printers) width = std::max(width, p.address.size());
    for (const auto &p : printers)
        std::printf("%-*s  %s\n", static_cast<int>(width), p.address.c_str(), p.description.c_str());
    // Goes to stderr, so a script that reads the list gets empty output; finding none still exits
    // with 0.
    if (printers.empty()) std::fprintf(stderr, "velmora: no printers found\n");
    return kExitDone;
}

// One status bit and its words. `problem` decides between exit status 3 and 0: paper near its end
// alone still reads as ready, paper out does not.
struct Flag {
    unsigned int bit;
    const char *words;
    bool problem;
};
const Flag kFlags[] = {
    {VELMORA_STATUS_PAPER_OUT, "paper out", true},
    {VELMORA_STATUS_PAPER_NEAR_END, "paper near its end", false},
    {VELMORA_STATUS_COVER_OPEN, "cover open", true},
    {VELMORA_STATUS_DRAWER_OPEN, "drawer open", false},
    {VELMORA_STATUS_OFFLINE, "offline", true},
    {VELMORA_STATUS_CUTTER_ERROR, "cutter error", true},
    {VELMORA_STATUS_UNRECOVERABLE_ERROR, "unrecoverable error", true},
    {VELMORA_STATUS_RECOVERABLE_ERROR, "recoverable error", true},
    {VELMORA_STATUS_ERROR, "error", true},
    {VELMORA_STATUS_WAITING_ONLINE, "waiting to come online", false},
    {VELMORA_STATUS_FEED_BUTTON, "feed button held", false},
    {VELMORA_STATUS_PAPER_FEEDING, "feeding paper", false},
    {VELMORA_STATUS_HEAD_OPEN, "print head open", true},
    {VELMORA_STATUS_PAPER_JAM, "paper jam", true},
    {VELMORA_STATUS_RIBBON_OUT, "ribbon out", true},
    {VELMORA_STATUS_PAUSED, "paused", true},
    {VELMORA_STATUS_PRINTING, "printing", false},
    {VELMORA_STATUS_OTHER_ERROR, "other error", true},
};

int Status(const std::string &address, const Options &options) {
    const int printer = Open(address, options);
    unsigned int flags = 0;
    // Starts at 1, the value for an answer, so that the loop below makes its first request. 0
    // means no answer, a negative value an error.
    int result = 1;
    if (options.Has("--label")) {
        unsigned char byte = 0;
        result = TSPL_ReadStatus(printer, &byte, &flags);
    } else {
        // The flags of the four requests are joined with OR. The loop stops at the first request
        // that is not answered, so a silent printer costs one wait instead of four; a printer that
        // answers only some of them is reported as not answering.
        for (int request = 1; request <= 4 && result == 1; ++request) {
            unsigned char byte = 0;
            unsigned int these = 0;
            result = uniReadRealTimeStatus(printer, request, &byte, &these);
            flags |= these;
        }
    }
    uniClose(printer);
    if (result < 0) {
        std::fprintf(stderr, "velmora: status of %s: %s\n", address.c_str(), Explain(result).c_str());
        return kExitPrinter;
    }
    if (result == 0) {
        std::fprintf(stderr, "velmora: %s did not answer (a print queue never does)\n", address.c_str());
        return kExitNoAnswer;
    }
    bool problem = false;
    std::string words;
    for (const auto &f : kFlags) {
        if ((flags & f.bit) == 0) continue;
        words += (words.empty() ? "" : ", ") + std::string(f.words);
        problem = problem || f.problem;
    }
    // Paper out and drawer open together give "not ready: paper out, drawer open" and status 3, so
    // harmless flags are named as well. With drawer open alone the first line says "ready", a
    // second line names the flag, and the status is 0.
    std::printf("%s: %s%s\n", address.c_str(), problem ? "not ready: " : "ready", problem ? words.c_str() : "");
    if (!problem && !words.empty()) std::printf("%s: %s\n", address.c_str(), words.c_str());
    return problem ? kExitProblem : kExitDone;
}

int Print(const std::string &address, const Options &options) {
    // Goes through all rows instead of stopping at the first match, so a second source on the
    // command line is noticed.
    const Source *source = nullptr;
    for (const auto &s : kSources) {
        if (!options.Has(s.option)) continue;
        if (source != nullptr) UsageError("print sends one of --text, --picture, --raw or --markup at a time");
        source = &s;
    }
    if (source == nullptr) UsageError("print needs what to print: --text, --picture, --raw or --markup");
    Job job;
    job.value = options.Get(source->option);
    job.paperDots = Number(options, "--paper", 0, 1, 65535);
    source->prepare(job, options);
    const int printer = Open(address, options);
    // A known paper width fits a wider picture printed at its own width.
    int result = job.paperDots > 0 ? uniSetPrinterProfile(printer, VELMORA_COMMANDS_NATIVE, job.paperDots) : 1;
    // Each step runs only if the one before it did not fail, so a failed print is not cut. Finish
    // receives the first failure and closes the printer either way.
    if (result >= 0) result = source->send(printer, job);
    if (result >= 0 && options.Has("--cut")) result = CutPaper(printer, 0, 96);
    return Finish(printer, result, "print");
}

int Cut(const std::string &address, const Options &options) {
    const int feed = Number(options, "--feed", 0, 1, 255);
    const int printer = Open(address, options);
    return Finish(printer, CutPaper(printer, options.Has("--partial") ? 1 : 0, feed), "cut");
}

int Drawer(const std::string &address, const Options &options) {
    // The range lets 2..5 through, so 3 and 4 are turned away on the next line.
    const int pin = Number(options, "--pin", 2, 2, 5);
    if (pin != 2 && pin != 5) UsageError("--pin takes 2 or 5");
    // Whole-number division: 100 gives 50 units and 510 gives 255; an odd 101 gives 50 as well,
    // which is 100 ms.
    const int units = Number(options, "--pulse", 100, 2, 510) / 2;  // the command counts 2 ms units
    const int printer = Open(address, options);
    return Finish(printer, OpenCashDrawer(printer, pin == 5 ? 1 : 0, units, units), "drawer");
}

int Run(const std::vector<std::string> &args) {
    // args[0] is the program's own name, so fewer than two means no command was given: the help
    // then goes to stderr with status 2, while help that was asked for goes to stdout with 0. The
    // size test stands first because it guards args[1].
    if (args.size() < 2 || args[1] == "--help" || args[1] == "-h" || args[1] == "help") {
        std::fputs(kUsage, args.size() < 2 ? stderr : stdout);
        return args.size() < 2 ? kExitUsage : kExitDone;
    }
    const std::string &command = args[1];
    if (command == "--version") {
        std::printf("velmora %s\n", VELMORA_VERSION_STRING);
        return kExitDone;
    }
    if (command == "list") {
        // With an empty rule list, any further argument ends as an unknown option.
        ReadOptions(args, 2, {});
        return List();
    }
    struct Command {
        const char *name;
        int (*run)(const std::string &address, const Options &options);
        std::vector<OptionRule> options;
    };
    static const Command kCommands[] = {
        {"status", Status, {{"--label", false}}},
        {"print",
         Print,
         {{"--codepage", true}, {"--width", true}, {"--tone", true}, {"--paper", true}, {"--cut", false}}},
        {"cut", Cut, {{"--partial", false}, {"--feed", true}}},
        {"drawer", Drawer, {{"--pin", true}, {"--pulse", true}}},
    };
    for (const auto &c : kCommands) {
        if (command != c.name) continue;
        // Anything that starts with "--" is taken for an option, so "velmora cut --partial" is
        // told that the address is missing instead of that the address is bad.
        if (args.size() < 3 || args[2].rfind("--", 0) == 0) UsageError(command + " needs the printer's address");
        // A copy, because the table is const and shared by all calls.
        std::vector<OptionRule> known = c.options;
        known.push_back({"--timeout", true});
        if (command == "print") {
            for (const auto &s : kSources) known.push_back({s.option, true});
        }
        return c.run(args[2], ReadOptions(args, 3, known));
    }
    UsageError("unknown command \"" + command + "\"");
}

}  // namespace

#if defined(_WIN32)
int wmain(int argc, wchar_t **argv) {
    std::vector<std::string> args;
    // wmain receives UTF-16, so characters outside the ANSI code page survive into the UTF-8
    // strings that Run works with.
    for (int i = 0; i < argc; ++i) args.push_back(Narrow(argv[i], CP_UTF8));
    return Run(args);
}
#else
int main(int argc, char **argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
