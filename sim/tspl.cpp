/*
 * Turns a TSPL job, handed over in pieces, into a label bitmap that PRINT passes to the sink as a
 * page. Parse calls Step once per command; Step returns the bytes it used, or 0 to see the same
 * bytes again with more behind them. Escape sequences, BITMAP and DOWNLOAD are read from the raw
 * bytes, while other commands are cut into lines by LineEnd and go through Execute to the handler
 * their Table row names. Handlers draw on label_ and share setup_, which holds the label size,
 * origin, shift, direction and code page. After the last Parse, Finish stores a program left open
 * and reports a drawing that was not printed.
 */
#include "tspl.h"

#include <zint.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "bmpfile.h"
#include "charset.h"
#include "symbols.h"

namespace velmora::sim {

namespace {
// 1,048,576 bytes. LineEnd stops looking there, so a line whose end does not come cannot make the
// waiting data grow without bound.
constexpr std::size_t kMaxLine = 1 << 20;
// Kept apart from npos, which LineEnd uses for "the end has not arrived yet"; its callers test for
// both, as one means waiting and the other skipping.
constexpr std::size_t kTooLong = std::string::npos - 1;  // LineEnd: no end within kMaxLine
// The parameters in front of the data of BITMAP and DOWNLOAD fit in this.
constexpr std::size_t kMaxHeader = 512;
// 16,777,216. A clamped coordinate plus a reference point is at most 2^25, so the casts to int in
// Area and Box keep their value.
constexpr long long kMaxCoord = 1 << 24;  // keeps coordinate sums far from overflow

// Line breaks count as blanks here, unlike in Trim: LineEnd leaves the break behind a command
// unused, and Step then skips it together with empty lines.
bool IsBlank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// The cast to unsigned char is required: toupper is undefined for negative values, which bytes
// from 0x80 up have where char is signed.
std::string Upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Takes off spaces and tabs but no line breaks. A text of nothing but blanks ends with a equal to
// b and gives an empty string.
std::string Trim(const std::string &s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// A whole decimal integer (sign allowed), clamped to +-kMaxCoord.
bool Int(const TsplArg &a, long long &v) {
    const std::string t = Trim(a.text);
    // Twenty characters hold a sign and the 19 digits of the largest long long. v is written only
    // on success, so a default set by the caller survives a failure.
    if (t.empty() || t.size() > 20) return false;
    char *end = nullptr;
    long long r = std::strtoll(t.c_str(), &end, 10);
    // Anything left behind the digits makes the whole parameter invalid, so "12.5" and "10mm" are
    // refused rather than read as 12 and 10.
    if (*end != '\0') return false;
    // strtoll stops at the limits of long long when a number is too large, so the clamp works for
    // those as well: "99999999999" becomes 16777216.
    v = std::clamp(r, -kMaxCoord, kMaxCoord);
    return true;
}

bool Number(const std::string &text, double &v) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 32) return false;
    char *end = nullptr;
    double r = std::strtod(t.c_str(), &end);
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite keeps these out
    // of the arithmetic that follows.
    if (*end != '\0' || !std::isfinite(r)) return false;
    v = r;
    return true;
}

// "40 mm", "40mm", "320 dot" or "1.5" (inches) in dots at 8 dots per mm.
bool Length(const std::string &text, long long &dots) {
    std::string t = Trim(text);
    // Without a unit the number is in inches: 25.4 mm times 8 dots is 203.2, so "1.5" gives 304.8,
    // rounded to 305 dots.
    double scale = 203.2;
    // Takes the unit off the end of t, in either case, and sets the scale that goes with it.
    // Something must stand in front of the unit: a bare "mm" stays as it is and then fails in
    // Number.
    auto strip = [&](const char *unit, double s) {
        const std::string u(unit);
        if (t.size() > u.size() && Upper(t.substr(t.size() - u.size())) == Upper(u)) {
            t = Trim(t.substr(0, t.size() - u.size()));
            scale = s;
            return true;
        }
        return false;
    };
    // The tests stop at the first unit found, so one unit at most comes off. "40 mm" leaves "40"
    // with a scale of 8, which makes 320 dots.
    if (!strip("mm", 8.0) && !strip("dots", 1.0)) strip("dot", 1.0);
    double v;
    if (!Number(t, v)) return false;
    // The clamp keeps llround in range even if the multiplication overflowed to infinity, and the
    // result fits an int. Zero and negative lengths pass; Size refuses them.
    v = std::clamp(v * scale, -1e9, 1e9);
    dots = std::llround(v);
    return true;
}

// Number of quarter turns, or -1 for an angle that is not one of the four; 360 and -90 are refused
// too. Callers must test for -1 first, since the placing methods would treat it like one of their
// default cases.
int Quarter(long long degrees) {
    switch (degrees) {
    case 0: return 0;
    case 90: return 1;
    case 180: return 2;
    case 270: return 3;
    default: return -1;
    }
}

// iconv name of a CODEPAGE value.
std::string CodepageCharset(const std::string &cp) {
    const std::string u = Upper(Trim(cp));
    if (u == "UTF-8" || u == "UTF8") return "UTF-8";
    if (u == "936") return "GBK";
    if (u == "950") return "BIG5";
    if (u == "949") return "CP949";
    if (u == "932") return "SHIFT_JIS";
    // "8859-1" becomes "ISO-8859-1".
    if (u.rfind("8859-", 0) == 0) return "ISO-" + u;
    // Other plain numbers get the CP prefix, "1252" becoming "CP1252". This has to come after the
    // fixed numbers above, which would otherwise get it as well.
    if (!u.empty() && std::all_of(u.begin(), u.end(), [](char c) { return c >= '0' && c <= '9'; })) return "CP" + u;
    // A name that matched nothing is passed on in upper case; an empty code page is read as CP437.
    return u.empty() ? "CP437" : u;
}

// Cell sizes of the numbered fonts, in dots.
bool NumberedFont(const std::string &name, int &w, int &h) {
    static const int kCells[8][2] = {{8, 12}, {12, 20}, {16, 24}, {24, 32}, {32, 48}, {14, 19}, {21, 27}, {14, 25}};
    // Exactly one character from 1 to 8, which is also what keeps the table index in range: font
    // "3" takes entry 2, 16 x 24 dots. Font "0" is not numbered in this sense; LayoutText treats
    // it as scalable.
    if (name.size() != 1 || name[0] < '1' || name[0] > '8') return false;
    w = kCells[name[0] - '1'][0];
    h = kCells[name[0] - '1'][1];
    return true;
}

// Blanks after the quote at p[i]: where they end, n when only blanks
// follow up to the end of the data so far.
std::size_t AfterBlanks(const std::uint8_t *p, std::size_t i, std::size_t n) {
    std::size_t k = i + 1;
    while (k < n && (p[k] == ' ' || p[k] == '\t')) ++k;
    return k;
}

// Is the quote at p[i] the end of a quoted text?  Only when a comma or the
// end of the line (or of the data so far) follows it after blanks.
bool QuoteCloses(const std::uint8_t *p, std::size_t i, std::size_t n) {
    const std::size_t k = AfterBlanks(p, i, n);
    // In "say "hi" now" the quote before hi is followed by h, and the one after it by a blank and
    // n, so neither closes the text. The answer for k == n is provisional while more data can
    // come, and LineEnd goes back to such a quote.
    return k == n || p[k] == ',' || p[k] == '\r' || p[k] == '\n';
}

// What Barcode needs to know about a code type. zint and option_2 go to EncodeLinear; two_widths
// makes RenderBars draw narrow and wide elements instead of equal modules.
struct Symbology {
    int zint = 0;
    int option_2 = 0;
    bool two_widths = false;
    int addon = 0;  // digits of a +2 / +5 add-on at the end of the content
};

// The comparison is exact: a type in lower case, or with blanks inside its quotes, is not found. s
// is left alone then.
bool FindSymbology(const std::string &name, Symbology &s) {
    struct Entry {
        const char *name;
        Symbology s;
    };
    // The +2 and +5 types share the symbology of their base type and differ in the last field,
    // from which Barcode knows how many digits to split off behind a "+".
    static const Entry kTable[] = {
        {"128", {BARCODE_CODE128, 0, false, 0}},
        {"128M", {BARCODE_CODE128, 0, false, 0}},
        {"EAN128", {BARCODE_GS1_128, 0, false, 0}},
        {"25", {BARCODE_C25INTER, 0, true, 0}},
        {"25C", {BARCODE_C25INTER, 1, true, 0}},
        {"39", {BARCODE_EXCODE39, 0, true, 0}},
        {"39C", {BARCODE_EXCODE39, 1, true, 0}},
        {"39S", {BARCODE_CODE39, 0, true, 0}},
        {"93", {BARCODE_CODE93, 0, false, 0}},
        {"EAN13", {BARCODE_EANX, 0, false, 0}},
        {"EAN13+2", {BARCODE_EANX, 0, false, 2}},
        {"EAN13+5", {BARCODE_EANX, 0, false, 5}},
        {"EAN8", {BARCODE_EANX, 0, false, 0}},
        {"EAN8+2", {BARCODE_EANX, 0, false, 2}},
        {"EAN8+5", {BARCODE_EANX, 0, false, 5}},
        {"CODA", {BARCODE_CODABAR, 0, true, 0}},
        {"POST", {BARCODE_POSTNET, 0, false, 0}},
        {"UPCA", {BARCODE_UPCA, 0, false, 0}},
        {"UPCA+2", {BARCODE_UPCA, 0, false, 2}},
        {"UPCA+5", {BARCODE_UPCA, 0, false, 5}},
        {"UPCE", {BARCODE_UPCE, 0, false, 0}},
        {"UPCE+2", {BARCODE_UPCE, 0, false, 2}},
        {"UPCE+5", {BARCODE_UPCE, 0, false, 5}},
        {"MSI", {BARCODE_MSI_PLESSEY, 0, true, 0}},
        {"MSIC", {BARCODE_MSI_PLESSEY, 1, true, 0}},
        {"PLESSEY", {BARCODE_PLESSEY, 0, true, 0}},
        {"ITF14", {BARCODE_ITF14, 0, true, 0}},
        {"11", {BARCODE_CODE11, 0, true, 0}},
        // China Post's code is a 2 of 5 code; Industrial 2 of 5 stands in.
        {"CPOST", {BARCODE_C25IND, 0, true, 0}},
        {"ChinaPost Code", {BARCODE_C25IND, 0, true, 0}},
    };
    for (const Entry &e : kTable)
        if (name == e.name) {
            s = e.s;
            return true;
        }
    return false;
}

// Content of a QR code in manual mode: segments that start with their
// kind (N numeric, A alphanumeric, K kanji, B binary with a four-digit
// length), separated by "!".
std::string ManualQrData(const std::string &s) {
    // Only the contents of the segments are joined, without kinds, lengths and separators:
    // "N123!AABC" gives "123ABC".
    std::string data;
    std::size_t i = 0;
    while (i < s.size()) {
        const char kind = s[i];
        if (kind == '!') {
            ++i;
        } else if (kind == 'B' && i + 5 <= s.size() &&
                   std::all_of(s.begin() + static_cast<long>(i) + 1, s.begin() + static_cast<long>(i) + 5,
                               [](char c) { return c >= '0' && c <= '9'; })) {
            // The length lets binary data contain "!" itself: "B0003a!bN12" gives "a!b" and then
            // "12". If fewer bytes are left than announced, substr takes those, and i moves past
            // the end, which ends the loop.
            const std::size_t len = static_cast<std::size_t>(std::atoi(s.substr(i + 1, 4).c_str()));
            data += s.substr(i + 5, len);
            i += 5 + len;
        } else if (kind == 'N' || kind == 'A' || kind == 'K') {
            std::size_t e = s.find('!', i + 1);
            if (e == std::string::npos) e = s.size();
            data += s.substr(i + 1, e - i - 1);
            // Stays on the "!" (or at the end), which the first branch skips in the next round.
            i = e;
        } else {
            // Content that does not start like a segment is taken whole up to the end, so "hello"
            // stays "hello". A B without four digits behind it lands here too, with its B kept.
            data += s.substr(i);
            break;
        }
    }
    return data;
}
}  // namespace

// Cuts the text behind a command word at the commas outside quotes: 10,20,"a,b" gives three
// parameters, the last one a,b. Quoted texts keep their blanks and set the quoted flag; others are
// trimmed.
std::vector<TsplArg> SplitTsplArgs(const std::string &text) {
    std::vector<TsplArg> args;
    std::size_t i = 0;
    const std::size_t n = text.size();
    const auto *p = reinterpret_cast<const std::uint8_t *>(text.data());
    while (true) {
        while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
        TsplArg arg;
        if (i < n && text[i] == '"') {
            arg.quoted = true;
            std::size_t k = i + 1;
            while (k < n && !(text[k] == '"' && QuoteCloses(p, k, n))) ++k;
            // k is n when no quote closes the text, and the text then runs to the end. A quote
            // written as \["] is followed by "]" and so does not close the text; it is still in
            // raw when the replacement below looks for it.
            std::string raw = text.substr(i + 1, k - i - 1);
            // \["] is TSPL's way to write a double quote inside a text.
            for (std::size_t at = raw.find("\\[\"]"); at != std::string::npos; at = raw.find("\\[\"]", at + 1))
                raw.replace(at, 4, "\"");
            arg.text = raw;
            // Whatever stands between the closing quote and the next comma is passed over.
            i = k < n ? k + 1 : n;
            while (i < n && text[i] != ',') ++i;
        } else {
            std::size_t k = text.find(',', i);
            if (k == std::string::npos) k = n;
            arg.text = Trim(text.substr(i, k - i));
            i = k;
        }
        args.push_back(arg);
        // Leaving after the push, not before it, is what makes a comma at the end count: "1,2,"
        // gives three parameters, the last one empty.
        if (i >= n) break;
        ++i;  // the comma
    }
    // No text at all means no parameters, so handlers can test args.empty(). A quoted empty text
    // "" still counts as one.
    if (args.size() == 1 && args[0].text.empty() && !args[0].quoted) args.clear();
    return args;
}

// The first label image takes its size from the setup in the printer's memory, so drawing commands
// have something to draw on before any SIZE or CLS.
Tspl::Tspl(Printer &printer, Sink &sink) : printer_(printer), sink_(sink), setup_(printer.memory.label) { NewLabel(); }

// Replaces the label image by one of the size in setup_. It does not touch unprinted_; Clear
// resets that itself.
void Tspl::NewLabel() {
    // At least 1, because std::clamp is undefined when its upper bound lies below the lower one.
    const int side = std::max(1, printer_.settings.max_label_side);
    label_ = Bitmap(std::clamp(setup_.width, 1, side), std::clamp(setup_.height, 1, side));
}

// Returns how many bytes are done with; the caller offers the rest again with new data behind it,
// and sets end when no more will come. offset is the position of p[0] in the job: it goes into the
// log and also tells LineEnd whether it has seen this line before, so it must be right from call
// to call.
std::size_t Tspl::Parse(const std::uint8_t *p, std::size_t n, std::size_t offset, bool end) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t used = Step(p + i, n - i, offset + i, end);
        if (used == 0) break;
        scan_.off = std::string::npos;  // bytes were used: a new command starts
        i += used;                      // beyond n for a command dropped for its size
        // Asked after each command, so a halted sink stops the job between two commands, with i in
        // front of the next one.
        if (sink_.Halted()) break;
    }
    return i;
}

// Returns the index of the break that ends the line, without using it up; npos when it has not
// arrived, n when the job ends first, kTooLong when the limit is reached without a break. A quoted
// text may run over several lines and still belong to one command.
std::size_t Tspl::LineEnd(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    // A line break inside quotes belongs to the text when the quote is
    // closed later on; otherwise the line ends at the first break.  A line
    // still waiting for its end was scanned before up to scan_.at: the
    // scan goes on from there, so no byte is looked at twice.
    LineScan s;
    // A saved scan counts only for a line at the same offset, and only if at least as many bytes
    // are there as it had covered.
    if (scan_.off == off && scan_.at <= n) s = scan_;
    s.off = off;
    // Where the scan can resume next time: a quote followed only by blanks
    // up to the end of the data is taken as closing, which later bytes may
    // undo, so the scan resumes in front of it.
    LineScan resume;
    bool unsure = false;
    for (std::size_t i = s.at; i < n; ++i) {
        const std::uint8_t b = p[i];
        if (b == '"') {
            if (!s.quoted) {
                s.quoted = true;
            } else if (QuoteCloses(p, i, n)) {
                if (!unsure && AfterBlanks(p, i, n) == n) {
                    unsure = true;
                    // Copied before s.quoted changes: the state is still "inside quotes" and the
                    // quote is the next byte. If the data so far ends in "say " and hi" follows,
                    // the second look finds that this quote did not close the text.
                    resume = s;
                    resume.at = i;
                }
                s.quoted = false;
            }
        } else if (b == '\r' || b == '\n') {
            if (!s.quoted) return i;
            if (s.first_break == std::string::npos) s.first_break = i;
            // A break more than 4096 bytes behind the first one, with the quote still open, is
            // taken as a sign that the closing quote was forgotten. The line then ends at its
            // first break, so the commands after it are not swallowed as text.
            if (i - s.first_break > 4096) return s.first_break;
        }
        if (i >= kMaxLine) return s.first_break != std::string::npos ? s.first_break : kTooLong;
    }
    // Nothing can close an open quote any more, so the first break inside it ends the line after
    // all; without one the line is everything that is left.
    if (end) return s.first_break != std::string::npos ? s.first_break : n;
    // Remembers the state for the next call. This is also why waiting with npos needs no work
    // twice on a long line that comes in small pieces.
    s.at = n;
    scan_ = unsure ? resume : s;
    return std::string::npos;
}

// Uses up the first kMaxLine bytes and leaves the rest to Step, which drops it as it arrives while
// skipping_line_ is set. LineEnd reports kTooLong only after it has gone through that many bytes,
// so they are there.
std::size_t Tspl::TooLong(std::size_t off) {
    sink_.Log(off, false, "command line longer than " + std::to_string(kMaxLine) + " bytes: skipped up to its end");
    skipping_line_ = true;
    return kMaxLine;
}

// Handles one command, one run of blanks or one line of a program being stored, and needs n to be
// at least 1. The return value 0 asks for more data, and the same bytes are then parsed again from
// the start; a path that returns 0 must therefore not have logged or drawn anything.
std::size_t Tspl::Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    if (skipping_line_) {
        // The rest of an over-long line, up to its end, as it comes.
        std::size_t i = 0;
        while (i < n && p[i] != '\r' && p[i] != '\n') ++i;
        if (i < n) skipping_line_ = false;
        // With i at 0 the first byte is the line break itself. Returning 0 would read as "waiting
        // for data", so Step runs again, now with skipping_line_ cleared, and takes the break as a
        // blank.
        return i > 0 ? i : Step(p, n, off, end);
    }
    std::size_t blanks = 0;
    while (blanks < n && IsBlank(p[blanks])) ++blanks;
    // Blanks are returned as a step of their own, so that the command behind them starts at its
    // own offset, both in the log and in scan_.
    if (blanks > 0) return blanks;

    if (p[0] == 0x1B) {
        // Immediate commands: <ESC>! and one letter, answered at once.
        const std::size_t need = (n >= 2 && p[1] != '!') ? 1 : 3;
        if (n < need) {
            if (!end) return 0;
            sink_.Log(off, false, "incomplete command at the end of the job: " + Hex(p, n));
            return n;
        }
        if (need == 1) {
            sink_.Log(off, false, "stray ESC");
        } else if (p[2] == '?') {
            const std::uint8_t answer = printer_.settings.status.TsplByte();
            sink_.Reply(answer);
            sink_.Log(off, true, "<ESC>!?: status query, answered " + Hex(&answer, 1));
        } else if (p[2] == 'R') {
            sink_.Log(off, true, "<ESC>!R: reset");
        } else {
            sink_.Log(off, false, "unknown immediate command " + Hex(p, 3));
        }
        return need;
    }

    std::size_t k = 0;
    while (k < n && k < 32 && !IsBlank(p[k]) && p[k] != ',' && p[k] != '"') ++k;
    // The word touches the end of the data and may go on: "BIT" can still become "BITMAP", which
    // must not be treated as an ordinary line.
    if (k == n && !end) return 0;
    const std::string word = Upper(std::string(reinterpret_cast<const char *>(p), k));
    // These two come before LineEnd because their data is raw bytes, in which a line break or a
    // quote means nothing. Inside a program they are lines to be stored like others.
    if (!in_program_ && word == "BITMAP") return BitmapCommand(p, n, off, end);
    if (!in_program_ && word == "DOWNLOAD") return DownloadCommand(p, n, off, end);

    const std::size_t e = LineEnd(p, n, off, end);
    if (e == std::string::npos) return 0;
    if (e == kTooLong) return TooLong(off);
    const std::string line(reinterpret_cast<const char *>(p), e);
    if (in_program_) {
        // EOP must stand alone on its line, in either case and with blanks around it allowed.
        if (Upper(Trim(line)) == "EOP") {
            in_program_ = false;
            StoreProgram(off, true);
        } else if (!program_too_big_) {
            const std::size_t limit = printer_.settings.max_stored_bytes;
            // The name counts towards the limit along with the content, and the 2 is the line
            // break added below.
            if (program_name_.size() + program_.size() + line.size() + 2 > limit) {
                // The content is freed at once, but the program stays open: its remaining lines
                // have to be read and dropped up to EOP, or they would be carried out as commands.
                program_too_big_ = true;
                program_.clear();
                program_.shrink_to_fit();
            } else {
                program_ += line + "\r\n";
            }
        }
        // At least 1, as 0 would make Parse wait. The line break itself is left for the next step.
        return std::max<std::size_t>(e, 1);
    }
    Execute(line, off);
    return std::max<std::size_t>(e, 1);
}

// Ends a download, either at EOP or, with complete false, when Finish finds the program still
// open. In the second case the lines so far are stored too, but logged as a failure.
void Tspl::StoreProgram(std::size_t off, bool complete) {
    const std::string name = "program \"" + Printable(program_name_) + "\"";
    const std::string how = complete ? "EOP: " : "end of job before EOP: ";
    // Taken now because the Store call below moves program_ away, and the messages after it still
    // need the size.
    const std::size_t size = program_.size();
    if (program_too_big_) {
        sink_.Log(off, false,
                  how + name + " is larger than the printer's file memory (" +
                      std::to_string(printer_.settings.max_stored_bytes) + " bytes): not stored");
    } else if (!printer_.memory.Store(program_name_, std::move(program_), printer_.settings.max_stored_bytes)) {
        sink_.Log(off, false, how + name + " of " + std::to_string(size) + " bytes: the printer's file memory is full");
    } else if (complete) {
        sink_.Log(off, true, how + name + " stored (" + std::to_string(size) + " bytes)");
    } else {
        sink_.Log(off, false, how + name + " stored as it is");
    }
    // A string that was moved from has an unspecified value; clearing it gives the next download a
    // defined start.
    program_.clear();
    program_too_big_ = false;
}

// Logs a command that cannot be read and uses up its line. While the end of the line is missing it
// returns 0 without logging, so the message appears once although the caller parses the line
// again.
std::size_t Tspl::BadLine(const std::uint8_t *p, std::size_t n, std::size_t off, bool end, const std::string &why) {
    std::size_t e = LineEnd(p, n, off, end);
    if (e == kTooLong) return TooLong(off);
    if (e == std::string::npos) {
        if (!end) return 0;
        e = n;
    }
    e = std::max<std::size_t>(e, 1);
    sink_.Log(off, false, Printable(p, e) + ": " + why);
    return e;
}

// Reads the header from the raw bytes, since the data begins right behind the fifth comma. The
// whole command is parsed anew on each call until its data is complete, and is drawn in one go.
std::size_t Tspl::BitmapCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    // BITMAP x,y,width,height,mode, then width x height bytes, no line end.
    long long v[5];
    // The length of the word BITMAP, which Step has already recognised.
    std::size_t i = 6;
    const std::size_t h = std::min(n, kMaxHeader);
    for (int f = 0; f < 5; ++f) {
        while (i < h && (p[i] == ' ' || p[i] == '\t')) ++i;
        // A number takes 12 characters at most, sign included, so strtoll cannot overflow. In a
        // longer one a digit stands where the comma should be, and the line is refused.
        const std::size_t start = i;
        if (i < h && (p[i] == '-' || p[i] == '+')) ++i;
        while (i < h && p[i] >= '0' && p[i] <= '9' && i - start < 12) ++i;
        while (i < h && (p[i] == ' ' || p[i] == '\t')) ++i;
        // At the header limit with more data behind it, the parameters are too long. At the end of
        // the data, tested next, they may still be on their way.
        if (i == h && h < n) return BadLine(p, n, off, end, "BITMAP parameters too long");
        if (i == n) {
            if (!end) return 0;
            return BadLine(p, n, off, end, "incomplete BITMAP command");
        }
        if (p[i] != ',' || i == start)
            return BadLine(p, n, off, end, "BITMAP needs x,y,width,height,mode, before its data");
        std::string digits(reinterpret_cast<const char *>(p + start), i - start);
        v[f] = std::strtoll(digits.c_str(), nullptr, 10);
        ++i;
    }
    const std::size_t header = i;
    const long long width = v[2], height = v[3], mode = v[4];
    const std::string text = Printable(p, header);
    // With both sides at most 2^31 the product below is at most 2^62 and fits a 64-bit size.
    if (width < 0 || height < 0 || width > (1LL << 31) || height > (1LL << 31)) {
        // Nothing tells where the data of such a picture ends.
        sink_.EndJob(off, text + ": bad picture size, no telling where its data ends");
        return n;
    }
    // The width counts bytes, not dots: BITMAP 0,0,2,3,0, is followed by 2 x 3 = 6 bytes, a
    // picture of 16 x 3 dots.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (size > printer_.settings.max_command_bytes) {
        sink_.Log(off, false,
                  text + " + " + std::to_string(size) + " bytes: more than the printer takes (" +
                      std::to_string(printer_.settings.max_command_bytes) + "): skipped");
        // May be more than n. Parse passes the sum on, and its caller has to drop the bytes still
        // to come, so the data is skipped without being collected.
        return header + size;
    }
    // The picture waits until its last byte is there; if the job ends first, nothing of it is
    // drawn.
    if (n - header < size) {
        if (!end) return 0;
        sink_.Log(off, false,
                  text + ": data cut short (" + std::to_string(n - header) + " of " + std::to_string(size) + " bytes)");
        return n;
    }
    const long long x0 = std::clamp(v[0], -kMaxCoord, kMaxCoord) + setup_.ref_x;
    const long long y0 = std::clamp(v[1], -kMaxCoord, kMaxCoord) + setup_.ref_y;
    // A 0 bit prints, a 1 bit is blank.  Mode 0 overwrites, 1 ORs, 2 XORs.
    const long long r0 = std::max(0LL, -y0), r1 = std::min<long long>(height, label_.Height() - y0);
    // The byte columns that touch the label. With x0 at -20, b0 is 2: bytes 0 and 1 cover dots -20
    // to -5. On the right the division rounds up: with a label 100 wide and x0 at 90, 17 / 8 gives
    // 2 bytes, and the dots of the second one beyond the edge are left to Set.
    const long long b0 = std::max(0LL, (-x0) / 8), b1 = std::min<long long>(width, (label_.Width() - x0 + 7) / 8);
    for (long long r = r0; r < r1; ++r)
        for (long long b = b0; b < b1; ++b) {
            const std::uint8_t byte = p[header + static_cast<std::size_t>(r * width + b)];
            for (int bit = 0; bit < 8; ++bit) {
                const int x = static_cast<int>(x0 + b * 8 + bit), y = static_cast<int>(y0 + r);
                // The highest bit is the leftmost dot.
                const bool ink = !(byte & (0x80 >> bit));
                if (mode == 2) {
                    if (ink) label_.Set(x, y, !label_.Get(x, y));
                } else if (mode == 1) {
                    if (ink) label_.Set(x, y, true);
                } else {
                    // Overwriting also sets the blank dots, so the picture wipes what was under
                    // it; modes 1 and 2 leave the label alone where the picture is blank.
                    label_.Set(x, y, ink);
                }
            }
        }
    unprinted_ = true;
    sink_.Log(off, mode >= 0 && mode <= 2,
              text + " + " + std::to_string(size) + " bytes: bitmap " + std::to_string(width * 8) + " x " +
                  std::to_string(height) + " dots" +
                  (mode >= 0 && mode <= 2 ? "" : " (unknown mode drawn as overwrite)"));
    return header + size;
}

// Parses from the start on each call until the file is complete, so nothing is stored or logged
// before that. The program form is different: it sets in_program_ here, and Step then collects the
// lines.
std::size_t Tspl::DownloadCommand(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    // DOWNLOAD [n,]"NAME"[,SIZE,DATA]; DATA is SIZE raw bytes, or SIZE
    // bytes between double quotes.  Without SIZE, the lines up to EOP are
    // the file.
    std::size_t i = 8;
    // For a command that stops in the middle: wait for more data, or at the end of the job log it
    // and use up the rest.
    auto more = [&]() -> std::size_t {
        if (!end) return 0;
        sink_.Log(off, false, Printable(p, n) + ": incomplete DOWNLOAD command");
        return n;
    };
    while (i < n && i < kMaxHeader && p[i] == ' ') ++i;
    // One character in front of a comma names the memory and is skipped, as in DOWNLOAD
    // F,"NAME",10, where the name and the size decide the rest.
    if (i + 1 < n && p[i] != '"' && p[i + 1] == ',') i += 2;  // memory: n, f, e
    while (i < n && i < kMaxHeader && p[i] == ' ') ++i;
    if (i == n) return more();
    if (i == kMaxHeader) return BadLine(p, n, off, end, "DOWNLOAD parameters too long");
    if (p[i] != '"') return BadLine(p, n, off, end, "DOWNLOAD needs a file name in double quotes");
    std::size_t close = i + 1;
    while (close < n && p[close] != '"' && p[close] != '\r' && p[close] != '\n' && close - i < 256) ++close;
    if (close == n) return more();
    if (p[close] != '"') return BadLine(p, n, off, end, "DOWNLOAD file name not closed");
    const std::string name(reinterpret_cast<const char *>(p + i + 1), close - i - 1);
    std::size_t k = close + 1;
    while (k < n && k < kMaxHeader && p[k] == ' ') ++k;
    if (k == n) return end ? (sink_.Log(off, false, "DOWNLOAD at the end of the job"), n) : 0;
    if (k == kMaxHeader) return BadLine(p, n, off, end, "DOWNLOAD parameters too long");
    if (p[k] != ',') {
        // A program: the following lines up to EOP.
        std::size_t e = LineEnd(p + k, n - k, off + k, end);
        if (e == std::string::npos) return 0;
        if (e == kTooLong) return TooLong(off);
        in_program_ = true;
        program_name_ = name;
        program_.clear();
        program_too_big_ = false;
        sink_.Log(off, true, "DOWNLOAD \"" + Printable(name) + "\": storing the following lines up to EOP");
        return k + e;
    }
    ++k;
    // Ten digits at most, so the size cannot overflow; with an eleventh the comma test below
    // fails.
    const std::size_t digits = k;
    while (k < n && p[k] >= '0' && p[k] <= '9' && k - digits < 10) ++k;
    if (k == n) return more();
    if (p[k] != ',' || k == digits) return BadLine(p, n, off, end, "DOWNLOAD size must be followed by a comma");
    const std::size_t size =
        std::strtoull(std::string(reinterpret_cast<const char *>(p + digits), k - digits).c_str(), nullptr, 10);
    ++k;
    if (k == n) return more();
    // A double quote as the first byte of the data marks the quoted form; it is not counted in
    // SIZE.
    const bool quoted = p[k] == '"';
    const std::size_t data = k + (quoted ? 1 : 0);
    const std::string shown = "DOWNLOAD \"" + Printable(name) + "\"," + std::to_string(size);
    const std::size_t limit = printer_.settings.max_stored_bytes;
    if (size > printer_.settings.max_command_bytes || name.size() + size > limit) {
        sink_.Log(off, false,
                  shown + ": larger than the printer's file memory (" + std::to_string(limit) + " bytes): skipped");
        // Like an oversized BITMAP, this can be more than n, and the remaining bytes are dropped
        // as they come.
        return data + size;
    }
    auto store = [&](std::size_t bytes) {
        return printer_.memory.Store(name, std::string(reinterpret_cast<const char *>(p + data), bytes), limit);
    };
    const std::string full = ": the printer's file memory is full (" + std::to_string(printer_.memory.StoredBytes()) +
                             " of " + std::to_string(limit) + " bytes used)";
    // At the end of the job a file that was cut short is stored with the bytes that came, but
    // logged as a failure.
    if (n - data < size) {
        if (!end) return 0;
        const bool kept = store(n - data);
        sink_.Log(off, false,
                  shown + (kept ? ": data cut short (" + std::to_string(n - data) + " of " + std::to_string(size) +
                                      " bytes kept)"
                                : full));
        return n;
    }
    std::size_t used = data + size;
    // The data is complete but the next byte may be its closing quote. Without waiting, that quote
    // would later be read as the start of a new command. A missing quote is accepted.
    if (quoted && used == n && !end) return 0;  // wait for the closing quote
    if (quoted && used < n && p[used] == '"') ++used;
    if (store(size))
        sink_.Log(off, true, shown + ": file stored");
    else
        sink_.Log(off, false, shown + full);
    return used;
}

namespace {
// A whole number in every one of the first `count` parameters.
bool Ints(const std::vector<TsplArg> &args, std::size_t count, long long *out) {
    // More parameters than count are fine. When a later one fails, out is already partly filled,
    // so callers must not use it after false.
    if (args.size() < count) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!Int(args[i], out[i])) return false;
    return true;
}
}  // namespace

// One line command. word must be in upper case, as Execute compares it with the upper-cased word
// of the line; what is the description shown by Listing.
struct Tspl::Row {
    const char *word;
    Handler handler;
    const char *what;
};

// Commands that end with their line. Several rows may share a handler, which then looks at word_
// to tell them apart. BITMAP and DOWNLOAD are not here because Step takes them before a line is
// cut.
const std::vector<Tspl::Row> &Tspl::Table() {
    static const std::vector<Row> table = {
        {"BAR", &Tspl::Area, "a black box x,y,width,height"},
        {"BARCODE", &Tspl::Barcode, "linear barcode"},
        {"BLINE", &Tspl::Gap, "black mark distance: logged"},
        {"BLOCK", &Tspl::Block, "text wrapped in a box; alignment 0-3 or L, C, R (others: left, logged)"},
        {"BOX", &Tspl::Box, "a rectangle x,y,x end,y end,thickness"},
        {"CIRCLE", &Tspl::Ellipse, "circle x,y,diameter,thickness"},
        {"CLS", &Tspl::Clear, "clears the label image"},
        {"CODEPAGE", &Tspl::Codepage, "code page of the numbered fonts"},
        {"DIRECTION", &Tspl::Direction, "0: the label comes out turned by 180 degrees; 1: upright; mirror"},
        {"DMATRIX", &Tspl::DataMatrix, "Data Matrix x,y,width,height,[xN,]\"data\""},
        {"ELLIPSE", &Tspl::Ellipse, "ellipse x,y,width,height,thickness"},
        {"ERASE", &Tspl::Area, "a white box x,y,width,height"},
        {"KILL", &Tspl::Kill, "deletes a downloaded file"},
        {"PDF417", &Tspl::Pdf417, "PDF417 x,y,width,height,rotation,[options,]\"data\""},
        {"PRINT", &Tspl::Print, "prints sets x copies of the label"},
        {"PUTBMP", &Tspl::PutBmp, "draws a downloaded BMP file"},
        {"PUTPCX", &Tspl::NotDrawn, "logged: PCX pictures are not drawn"},
        {"QRCODE", &Tspl::Qrcode, "QR code"},
        {"REFERENCE", &Tspl::Reference, "the origin of every coordinate"},
        {"REVERSE", &Tspl::Area, "inverts a box x,y,width,height"},
        {"SHIFT", &Tspl::Shift, "moves the printed label by [x,]y dots"},
        {"SIZE", &Tspl::Size, "label width and height (mm, dots or inches): a new label image"},
        {"TEXT", &Tspl::Text, "a line of text"},
        {"DENSITY", &Tspl::Setting, "print darkness: logged"},
        {"SPEED", &Tspl::Setting, "print speed: logged"},
        {"GAP", &Tspl::Gap, "gap between labels: logged"},
        {"OFFSET", &Tspl::Consumed, "stop position after printing: logged"},
        {"SET", &Tspl::Consumed, "printer settings (CUTTER, TEAR, PEEL, GAP, COUNTER, ...): logged"},
        {"COUNTRY", &Tspl::Consumed, "keyboard country: logged"},
        {"HOME", &Tspl::Consumed, "feeds to the start of a label: logged"},
        {"FEED", &Tspl::Consumed, "logged"},
        {"BACKFEED", &Tspl::Consumed, "logged"},
        {"BACKUP", &Tspl::Consumed, "logged"},
        {"FORMFEED", &Tspl::Consumed, "logged"},
        {"CUT", &Tspl::Consumed, "logged"},
        {"LIMITFEED", &Tspl::Consumed, "logged"},
        {"SOUND", &Tspl::Consumed, "logged"},
        {"SELFTEST", &Tspl::Consumed, "logged"},
        {"INITIALPRINTER", &Tspl::Consumed, "logged"},
        {"DELAY", &Tspl::Consumed, "logged"},
        {"EOJ", &Tspl::Consumed, "end of job: logged"},
        {"EOP", &Tspl::Consumed, "end of a program (outside one: logged)"},
        {"FILES", &Tspl::Consumed, "logged"},
        {"MOVE", &Tspl::Consumed, "logged"},
        {"RUN", &Tspl::Consumed, "logged (stored programs are not run)"},
        {"REM", &Tspl::Consumed, "a comment"},
    };
    return table;
}

std::vector<CommandListing> Tspl::Listing() {
    std::vector<CommandListing> out;
    for (const Row &r : Table()) out.push_back({r.word, "", "to the line end", r.what});
    // These are handled in Step and have no row in Table, so they are listed by hand; a new
    // command handled there needs an entry here too.
    out.push_back({"BITMAP", "", "the line up to its mode, then width x height bytes",
                   "a picture x,y,width bytes,height,mode (0 bits print)"});
    out.push_back({"DOWNLOAD", "", "the line up to its size, then size bytes (or the lines up to EOP)",
                   "stores a file or a program"});
    out.push_back({"<ESC>!?, <ESC>!R", "", "3 bytes", "status query (answered), reset (logged)"});
    return out;
}

// Splits a line at the first space or tab: SIZE 40 mm,30 mm gives the word SIZE and the parameters
// "40 mm" and "30 mm". The word must match a row completely.
void Tspl::Execute(const std::string &line, std::size_t off) {
    const std::string trimmed = Trim(line);
    const std::size_t space = trimmed.find_first_of(" \t");
    const std::string word = Upper(trimmed.substr(0, space));
    const std::string rest = space == std::string::npos ? std::string() : trimmed.substr(space + 1);
    const std::vector<TsplArg> args = SplitTsplArgs(rest);
    const std::string shown = Printable(line, 120);
    for (const Row &r : Table())
        if (word == r.word) {
            // Has to be set before the call: Area and Ellipse read it to learn which command they
            // are carrying out.
            word_ = r.word;
            (this->*r.handler)(args, shown, off);
            return;
        }
    sink_.Log(off, false, shown + ": unknown command");
}

// The flag given to Log is the difference between Ok and Bad: carried out, or refused with a
// reason.
void Tspl::Ok(std::size_t off, const std::string &shown, const std::string &note) {
    sink_.Log(off, true, shown + (note.empty() ? "" : ": " + note));
}

void Tspl::Bad(std::size_t off, const std::string &shown, const std::string &why) {
    sink_.Log(off, false, shown + ": " + why);
}

void Tspl::Clear(const std::vector<TsplArg> &, const std::string &shown, std::size_t off) {
    NewLabel();
    // The drawing was dropped on purpose, so Finish should not report it as unprinted. The
    // settings in setup_ stay in force.
    unprinted_ = false;
    Ok(off, shown, "label image cleared");
}

void Tspl::Area(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long v[4];
    if (!Ints(args, 4, v)) return Bad(off, shown, "needs x,y,width,height");
    // Coordinates count from the REFERENCE point: after REFERENCE 10,20 a BAR 5,5,100,3 starts at
    // dot 15,25.
    const long long x = v[0] + setup_.ref_x, y = v[1] + setup_.ref_y;
    const int xi = static_cast<int>(x), yi = static_cast<int>(y), w = static_cast<int>(v[2]),
              h = static_cast<int>(v[3]);
    if (word_ == std::string("BAR"))
        label_.Fill(xi, yi, w, h, true);
    else if (word_ == std::string("ERASE"))
        label_.Fill(xi, yi, w, h, false);
    else
        label_.Invert(xi, yi, w, h);
    unprinted_ = true;
    Ok(off, shown);
}

void Tspl::Box(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long v[5];
    if (!Ints(args, 5, v)) return Bad(off, shown, "needs x start,y start,x end,y end,thickness");
    // The two corners may come in any order. The reference point moves both, so it does not change
    // the size.
    long long x0 = std::min(v[0], v[2]) + setup_.ref_x, x1 = std::max(v[0], v[2]) + setup_.ref_x;
    long long y0 = std::min(v[1], v[3]) + setup_.ref_y, y1 = std::max(v[1], v[3]) + setup_.ref_y;
    const long long t = std::clamp<long long>(v[4], 1, kMaxCoord);
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0), th = static_cast<int>(t);
    const int xi = static_cast<int>(x0), yi = static_cast<int>(y0);
    // Top, bottom, left and right edge, with the thickness growing inwards. BOX 10,10,110,60,4 is
    // 100 x 50 dots: its lower edge starts at 10 + 50 - 4 = 56 and its right one at 106.
    label_.Fill(xi, yi, w, th, true);
    label_.Fill(xi, yi + h - th, w, th, true);
    label_.Fill(xi, yi, th, h, true);
    label_.Fill(xi + w - th, yi, th, h, true);
    unprinted_ = true;
    Ok(off, shown);
}

void Tspl::Reference(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long v[2];
    if (!Ints(args, 2, v)) return Bad(off, shown, "needs x,y");
    // Applies to what is drawn from now on; dots already on the label stay where they are.
    setup_.ref_x = static_cast<int>(v[0]);
    setup_.ref_y = static_cast<int>(v[1]);
    Ok(off, shown, "origin at " + std::to_string(v[0]) + "," + std::to_string(v[1]));
}

void Tspl::Shift(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long v[2];
    // Two numbers are x and y, a single one is the vertical shift: SHIFT 16 means 0,16. Only Print
    // uses them, on its copy of the label.
    if (args.size() >= 2 && Ints(args, 2, v)) {
        setup_.shift_x = static_cast<int>(v[0]);
        setup_.shift_y = static_cast<int>(v[1]);
    } else if (Ints(args, 1, v)) {
        setup_.shift_x = 0;
        setup_.shift_y = static_cast<int>(v[0]);
    } else {
        return Bad(off, shown, "needs a vertical shift in dots");
    }
    Ok(off, shown, "labels printed moved by " + std::to_string(setup_.shift_x) + "," + std::to_string(setup_.shift_y));
}

void Tspl::Direction(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // The mirror defaults to 0, so DIRECTION with one parameter also switches mirroring off.
    long long v[2] = {0, 0};
    if (!Ints(args, 1, v) || (v[0] != 0 && v[0] != 1)) return Bad(off, shown, "direction must be 0 or 1");
    if (args.size() >= 2 && !Int(args[1], v[1])) return Bad(off, shown, "mirror must be 0 or 1");
    // Only noted here; Print mirrors and turns its copy, so the commands between still draw on an
    // upright label.
    setup_.direction = static_cast<int>(v[0]);
    setup_.mirror = v[1] == 1;
    Ok(off, shown, setup_.direction == 0 ? "labels come out turned by 180 degrees" : "");
}

void Tspl::Gap(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    if (args.size() < 2) return Bad(off, shown, "needs two distances");
    // Kept as the text that was sent, units included; nothing is converted to dots.
    setup_.gap = args[0].text + "," + args[1].text;
    Ok(off, shown, "no effect on the picture");
}

void Tspl::Codepage(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    if (args.empty()) return Bad(off, shown, "needs a code page");
    // LayoutText reads this for each text, so it affects the texts that follow. Fonts with a
    // character set of their own, such as TSS24.BF2, ignore it.
    setup_.codepage = args[0].text;
    Ok(off, shown, "text bytes read as " + CodepageCharset(setup_.codepage));
}

void Tspl::Setting(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    double v;
    if (args.empty() || !Number(args[0].text, v)) return Bad(off, shown, "needs a number");
    Ok(off, shown, "no effect on the picture");
}

void Tspl::Consumed(const std::vector<TsplArg> &, const std::string &shown, std::size_t off) {
    Ok(off, shown, "no effect on the picture");
}

void Tspl::NotDrawn(const std::vector<TsplArg> &, const std::string &shown, std::size_t off) {
    Bad(off, shown, "PCX pictures are not drawn by this printer");
}

void Tspl::Kill(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    if (args.empty()) return Bad(off, shown, "needs a file name");
    const bool found = printer_.memory.files.erase(args[0].text) > 0;
    if (found)
        Ok(off, shown, "file deleted");
    else
        Bad(off, shown, "no such file");
}

void Tspl::Ellipse(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // CIRCLE x,y,diameter,thickness; ELLIPSE x,y,width,height,thickness
    // (x,y: the top-left corner of the surrounding box).
    const bool circle = word_ == std::string("CIRCLE");
    long long v[5];
    if (!Ints(args, circle ? 4 : 5, v))
        return Bad(off, shown, circle ? "needs x,y,diameter,thickness" : "needs x,y,width,height,thickness");
    // For CIRCLE just four numbers were read and v[4] is not set: the height is the diameter, and
    // the thickness comes from v[3].
    const long long w = std::clamp<long long>(v[2], 0, kMaxCoord),
                    h = circle ? w : std::clamp<long long>(v[3], 0, kMaxCoord);
    const long long t = std::clamp<long long>(circle ? v[3] : v[4], 1, kMaxCoord);
    DrawEllipse(v[0] + setup_.ref_x, v[1] + setup_.ref_y, w, h, t);
    unprinted_ = true;
    Ok(off, shown);
}

void Tspl::DataMatrix(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // DMATRIX x,y,width,height,[xM,][rows,columns,]"content": xM the
    // module size in dots; without it the symbol fills the area.
    long long v[4];
    if (args.size() < 5 || !Ints(args, 4, v)) return Bad(off, shown, "needs x,y,width,height,\"content\"");
    long long cell = 0;
    // Looks at what stands between the area and the content, the last parameter. X4 sets a cell of
    // 4 dots; plain numbers for rows and columns change nothing.
    for (std::size_t i = 4; i + 1 < args.size(); ++i) {
        const std::string o = Upper(Trim(args[i].text));
        if (o.size() > 1 && o[0] == 'X') cell = std::atoll(o.c_str() + 1);
    }
    MatrixSymbol symbol = EncodeDataMatrix(args.back().text);
    if (!symbol.ok) return Bad(off, shown, symbol.error);
    // The largest whole cell that fits the smaller side: 200 x 160 dots and a symbol of 20 modules
    // give 160 / 20 = 8. An area that is too small still gives 1, and the symbol then reaches
    // beyond it.
    if (cell <= 0) cell = std::max<long long>(1, std::min(v[2], v[3]) / symbol.size);
    const int c = static_cast<int>(std::clamp<long long>(cell, 1, 64));
    Place(RenderMatrix(symbol, c), v[0] + setup_.ref_x, v[1] + setup_.ref_y, 0);
    unprinted_ = true;
    Ok(off, shown, "Data Matrix " + std::to_string(symbol.size) + " modules of " + std::to_string(c) + " dots");
}

void Tspl::Pdf417(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // PDF417 x,y,width,height,rotation,[options,]"content"; options:
    // Wn module width, Hn row height (dots), En error correction,
    // Cn columns.
    long long v[5];
    if (args.size() < 6 || !Ints(args, 5, v)) return Bad(off, shown, "needs x,y,width,height,rotation,\"content\"");
    const int quarter = Quarter(v[4]);
    if (quarter < 0) return Bad(off, shown, "rotation must be 0, 90, 180 or 270");
    // -1 and 0 leave the correction level and the columns to the encoder.
    long long mw = 2, rh = 6, level = -1, columns = 0;
    // Options are told apart by their first letter, so their order does not matter: E3 sets level
    // 3. Others, and single letters, are passed over.
    for (std::size_t i = 5; i + 1 < args.size(); ++i) {
        const std::string o = Upper(Trim(args[i].text));
        if (o.size() < 2) continue;
        const long long n = std::atoll(o.c_str() + 1);
        if (o[0] == 'W')
            mw = std::clamp<long long>(n, 1, 16);
        else if (o[0] == 'H')
            rh = std::clamp<long long>(n, 1, 64);
        else if (o[0] == 'E')
            level = std::clamp<long long>(n, 0, 8);
        else if (o[0] == 'C')
            columns = std::clamp<long long>(n, 1, 30);
    }
    LinearSymbol symbol = EncodePdf417(args.back().text, static_cast<int>(columns), static_cast<int>(level));
    if (!symbol.ok) return Bad(off, shown, symbol.error);
    const int rows = static_cast<int>(symbol.rows.size());
    // The height is given for all rows together, so 10 rows of 6 dots ask for 60. Modules have one
    // width here, hence mw twice.
    Place(RenderBars(symbol, static_cast<int>(mw), static_cast<int>(mw), false, rows * static_cast<int>(rh)),
          v[0] + setup_.ref_x, v[1] + setup_.ref_y, quarter);
    unprinted_ = true;
    Ok(off, shown, "PDF417 " + std::to_string(rows) + " rows");
}

void Tspl::Size(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // The height starts with the present one, so SIZE 40 mm changes only the width.
    long long w = 0, h = setup_.height;
    if (args.empty() || !Length(args[0].text, w) || (args.size() >= 2 && !Length(args[1].text, h)) || w <= 0 ||
        h <= 0) {
        sink_.Log(off, false, shown + ": needs a width and a height");
        return;
    }
    const long long side = std::max(1, printer_.settings.max_label_side);
    // Stored already limited to the printer's side, so setup_ matches the label NewLabel creates.
    // 40 mm by 30 mm gives 320 x 240 dots.
    setup_.width = static_cast<int>(std::min(w, side));
    setup_.height = static_cast<int>(std::min(h, side));
    NewLabel();
    sink_.Log(off, true,
              shown + ": label " + std::to_string(setup_.width) + " x " + std::to_string(setup_.height) + " dots" +
                  (w > side || h > side ? " (cut to the printer's limit)" : ""));
}

// Decodes the text and works out where each character goes, without drawing anything, so Block can
// measure with it too. It returns false for an unknown font and leaves out untouched. Sizes are
// before magnification, except that ym sets the height of a scalable font.
bool Tspl::LayoutText(const std::string &font, const std::string &content, int ym, TextLayout &out) {
    int cw = 0, ch = 0;
    std::string charset;
    bool scalable = false;
    const std::string name = Upper(font);
    if (NumberedFont(name, cw, ch)) {
        charset = CodepageCharset(setup_.codepage);
    } else if (name == "TSS24.BF2") {
        cw = 12, ch = 24, charset = "GBK";
    } else if (name == "TST24.BF2") {
        cw = 12, ch = 24, charset = "BIG5";
    } else if (name == "K" || name == "KOR24.BF2") {
        cw = 12, ch = 24, charset = "CP949";
    } else if (name == "0" || name == "ROMAN.TTF" ||
               (name.size() > 4 && name.compare(name.size() - 4, 4, ".TTF") == 0)) {
        // Scalable font: the multiplications are the size in points.
        scalable = true;
        // Points to dots at 203 per inch: 12 points give 12 * 203 / 72 = 33 dots, and a width of
        // 33 * 3 / 5 = 19.
        ch = std::clamp(ym * 203 / 72, 4, 400);
        cw = std::max(2, ch * 3 / 5);
        charset = CodepageCharset(setup_.codepage);
    } else {
        return false;
    }
    Charset decoder(charset);
    const std::u32string text = decoder.Decode(content);
    // Characters from U+1100, where Hangul begins, take two cells: two Latin letters and a Chinese
    // one in a 12 dot font are 12 + 12 + 24 = 48 dots. The loop below must use the same limit, or
    // the cells would not add up to this width.
    long long width = 0;
    for (char32_t c : text)
        if (c >= 0x20) width += c >= 0x1100 ? 2 * cw : cw;
    out = TextLayout();
    out.ch = ch;
    out.scalable = scalable;
    // Capped at 32768 dots, so that an endless text cannot ask for a huge strip; characters
    // starting beyond the cap get no cell.
    out.width = static_cast<int>(std::min<long long>(width, 1 << 15));
    int x = 0;
    for (char32_t c : text) {
        if (c < 0x20) continue;  // control bytes take no room
        const bool wide = c >= 0x1100;
        const int w = wide ? 2 * cw : cw;
        if (x >= out.width) break;
        out.cells.push_back({x, w, c, wide});
        x += w;
    }
    return true;
}

// Draws the columns from `from` up to, but not including, `to` of the unmagnified strip. A
// character that only partly lies in this range is drawn shifted, at a negative position on the
// left side.
Bitmap Tspl::DrawText(const TextLayout &layout, int from, int to) {
    Bitmap strip(to - from, layout.ch);
    for (const TextLayout::Cell &cell : layout.cells) {
        if (cell.x >= to || cell.x + cell.w <= from) continue;
        strip.Draw(printer_.fonts.Glyph(cell.wide ? Typeface::Cjk : Typeface::Latin, cell.c, cell.w, layout.ch),
                   cell.x - from, 0);
    }
    return strip;
}

// A whole text as one bitmap, magnified unless the font is scalable, whose size already came from
// ym. known is false, and the bitmap empty, for an unknown font.
Bitmap Tspl::TextStrip(const std::string &font, const std::string &content, int xm, int ym, bool &known) {
    TextLayout layout;
    known = LayoutText(font, content, ym, layout);
    if (!known) return Bitmap();
    const Bitmap strip = DrawText(layout, 0, layout.width);
    return layout.scalable ? strip : strip.Scaled(xm, ym);
}

// x,y is where the top-left corner of the upright picture goes, and the picture turns clockwise
// about it; w and h are the upright sizes. This finds the top-left corner of the turned area: 100
// x 20 dots at 200,50 with one quarter turn give left 200 - 20 + 1 = 181 and top 50, so the
// picture hangs down from its point.
void Tspl::Corner(long long w, long long h, long long x, long long y, int quarter, long long &left, long long &top) {
    left = x;
    top = y;
    switch (quarter) {
    case 1: left = x - h + 1; break;
    case 2:
        left = x - w + 1;
        top = y - h + 1;
        break;
    case 3: top = y - w + 1; break;
    default: break;
    }
    left = std::clamp(left, -kMaxCoord, kMaxCoord);
    top = std::clamp(top, -kMaxCoord, kMaxCoord);
}

// Expects the reference point already added by the caller; PlaceAligned, which gets it from
// Anchor, must therefore be given coordinates without it.
void Tspl::Place(const Bitmap &dots, long long x, long long y, int quarter) {
    long long left, top;
    Corner(dots.Width(), dots.Height(), x, y, quarter, left, top);
    label_.DrawTransformed(dots, 1, 1, quarter, left, top);
    unprinted_ = true;
}

// Moves the point back along the reading direction by half the width (align 2) or all of it (3),
// and adds the reference point. A centred text 100 wide at x 200 starts at 150. Turned by 90
// degrees it reads downwards, so there the point moves up instead.
void Tspl::Anchor(long long x, long long y, long long align, int quarter, long long alignWidth, long long &ax,
                  long long &ay) const {
    const long long dx = align == 2 ? alignWidth / 2 : align == 3 ? alignWidth : 0;
    ax = x + setup_.ref_x;
    ay = y + setup_.ref_y;
    switch (quarter) {
    case 0: ax -= dx; break;
    case 1: ay -= dx; break;
    case 2: ax += dx; break;
    default: ay += dx; break;
    }
}

void Tspl::PlaceAligned(const Bitmap &dots, long long x, long long y, long long align, int quarter,
                        long long alignWidth) {
    long long ax, ay;
    Anchor(x, y, align, quarter, alignWidth, ax, ay);
    Place(dots, ax, ay, quarter);
}

// Draws several bitmaps as if they were one picture of w x h dots, without building that picture.
// The positions of the pieces are given for the upright picture, and the dots between them are not
// touched.
void Tspl::PlacePieces(std::initializer_list<Piece> pieces, long long w, long long h, long long x, long long y,
                       long long align, int quarter, long long alignWidth) {
    long long ax, ay, left, top;
    Anchor(x, y, align, quarter, alignWidth, ax, ay);
    Corner(w, h, ax, ay, quarter, left, top);
    for (const Piece &piece : pieces) {
        // Where the piece's top-left corner goes once the picture is turned.
        const long long pw = piece.dots->Width(), ph = piece.dots->Height();
        // Each piece moves to its place within the turned area. In a picture 40 high, a piece at y
        // 30 that is 10 high gets dx 40 - 30 - 10 = 0 after a quarter turn: what was at the bottom
        // is now at the left.
        long long dx = piece.x, dy = piece.y;
        switch (quarter) {
        case 1: dx = h - piece.y - ph, dy = piece.x; break;
        case 2: dx = w - piece.x - pw, dy = h - piece.y - ph; break;
        case 3: dx = piece.y, dy = w - piece.x - pw; break;
        default: break;
        }
        label_.DrawTransformed(*piece.dots, 1, 1, quarter, left + dx, top + dy);
    }
    unprinted_ = true;
}

// Draws a text while keeping the work within the label: a long, strongly magnified text would need
// a huge bitmap, so only the visible part is built. x,y come without the reference point, which
// Anchor adds.
void Tspl::PlaceText(const TextLayout &layout, int fx, int fy, long long x, long long y, long long align, int quarter) {
    // Where the whole magnified, turned strip would go ...
    const long long ws = static_cast<long long>(layout.width) * fx, hs = static_cast<long long>(layout.ch) * fy;
    long long ax, ay, left, top;
    Anchor(x, y, align, quarter, ws, ax, ay);
    Corner(ws, hs, ax, ay, quarter, left, top);
    unprinted_ = true;
    // ... and the part of it on the label, in the turned strip's dots.
    const long long rw = quarter % 2 ? hs : ws, rh = quarter % 2 ? ws : hs;
    // left and top may be negative when the text starts off the label; the range then begins that
    // many dots into the strip.
    const long long ox0 = std::max(0LL, -left), ox1 = std::min(rw, label_.Width() - left);
    const long long oy0 = std::max(0LL, -top), oy1 = std::min(rh, label_.Height() - top);
    if (ox0 >= ox1 || oy0 >= oy1) return;
    // Only the characters of those columns of the strip are drawn, then
    // magnified and turned straight onto the label.
    long long s0, s1;
    // Turns the visible range back into columns of the upright strip. At 180 and 270 degrees the
    // strip runs backwards: of 300 dots turned by 180, the visible 200 to 300 are columns 0 to
    // 100.
    switch (quarter) {
    case 0: s0 = ox0, s1 = ox1; break;
    case 1: s0 = oy0, s1 = oy1; break;
    case 2: s0 = ws - ox1, s1 = ws - ox0; break;
    default: s0 = ws - oy1, s1 = ws - oy0; break;
    }
    // Back to unmagnified dots, rounded outwards so that half-visible columns are included: with
    // fx 3, dots 10 to 20 become columns 3 to 7, which cover dots 9 to 21.
    const int c0 = static_cast<int>(s0 / fx), c1 = static_cast<int>((s1 + fx - 1) / fx);
    // The magnified dots left out in front of the piece and behind it. In the turned cases with
    // the end of the strip at the left or top, the piece has to be moved by the part behind it,
    // hence after instead of before.
    const long long before = static_cast<long long>(c0) * fx, after = static_cast<long long>(layout.width - c1) * fx;
    const Bitmap piece = DrawText(layout, c0, c1);
    switch (quarter) {
    case 0: label_.DrawTransformed(piece, fx, fy, 0, left + before, top); break;
    case 1: label_.DrawTransformed(piece, fx, fy, 1, left, top + before); break;
    case 2: label_.DrawTransformed(piece, fx, fy, 2, left + after, top); break;
    default: label_.DrawTransformed(piece, fx, fy, 3, left, top + after); break;
    }
}

void Tspl::Text(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // TEXT x,y,"font",rotation,x-mul,y-mul,[alignment,]"content"
    long long x, y, rot, xm, ym, align = 1;
    // With seven parameters the seventh is the content; from eight on it is the alignment, and the
    // content is again the last.
    if (args.size() < 7 || !Int(args[0], x) || !Int(args[1], y) || !Int(args[3], rot) || !Int(args[4], xm) ||
        !Int(args[5], ym) || (args.size() >= 8 && !Int(args[6], align))) {
        sink_.Log(off, false, shown + ": needs x,y,\"font\",rotation,x-mul,y-mul,\"content\"");
        return;
    }
    const int quarter = Quarter(rot);
    if (quarter < 0) {
        sink_.Log(off, false, shown + ": rotation must be 0, 90, 180 or 270");
        return;
    }
    const std::string &font = args[2].text;
    // Decides how far the multiplications may go: for a scalable font they are sizes in points, up
    // to 200, for others factors from 1 to 10.
    const bool scalable = font == "0" || Upper(font).find(".TTF") != std::string::npos;
    const int mx = scalable ? static_cast<int>(std::clamp<long long>(xm, 1, 200))
                            : static_cast<int>(std::clamp<long long>(xm, 1, 10));
    const int my = scalable ? static_cast<int>(std::clamp<long long>(ym, 1, 200))
                            : static_cast<int>(std::clamp<long long>(ym, 1, 10));
    TextLayout layout;
    if (!LayoutText(font, args.back().text, my, layout)) {
        sink_.Log(off, false, shown + ": unknown font \"" + Printable(font) + "\"");
        return;
    }
    // The points have already gone into the height of a scalable font; multiplying again would
    // magnify it twice.
    const int fx = layout.scalable ? 1 : mx, fy = layout.scalable ? 1 : my;
    PlaceText(layout, fx, fy, x, y, align, quarter);
    sink_.Log(off, true,
              shown + ": text " + std::to_string(static_cast<long long>(layout.width) * fx) + " x " +
                  std::to_string(static_cast<long long>(layout.ch) * fy) + " dots" +
                  (xm != mx || ym != my ? " (multiplication limited to 10)" : ""));
}

void Tspl::DrawEllipse(long long x, long long y, long long w, long long h, long long t) {
    // Row by row: the dots between the outer and the inner outline.
    const double a = w / 2.0, b = h / 2.0, ai = a - t, bi = b - t;
    const double cx = x + a, cy = y + b;
    const long long y0 = std::max(0LL, y), y1 = std::min<long long>(label_.Height(), y + h);
    for (long long row = y0; row < y1; ++row) {
        // Measured at the middle of the row, so the upper and lower half come out alike.
        const double dy = row + 0.5 - cy;
        // Outside the outline the root below would be taken of a negative number.
        if (std::abs(dy) >= b) continue;
        // Half the width of the ellipse at this row. In a circle of 100 dots the first row has dy
        // -49.5, and 50 * sqrt(1 - 0.99 * 0.99) is about 7, so 14 dots are filled.
        const double xo = a * std::sqrt(1 - (dy / b) * (dy / b));
        // 0 for rows above or below the inner outline, which are filled in one run; the others get
        // a left and a right piece.
        const double xi = (ai > 0 && bi > 0 && std::abs(dy) < bi) ? ai * std::sqrt(1 - (dy / bi) * (dy / bi)) : 0;
        const auto fill = [&](double from, double to) {
            // Limited to one dot outside the label before the cast to int, as the coordinates can
            // be far larger than the label.
            const long long l = std::max<long long>(std::llround(from), -1),
                            r = std::min<long long>(std::llround(to), label_.Width() + 1);
            if (r > l) label_.Fill(static_cast<int>(l), static_cast<int>(row), static_cast<int>(r - l), 1, true);
        };
        if (xi <= 0) {
            fill(cx - xo, cx + xo);
        } else {
            fill(cx - xo, cx - xi);
            fill(cx + xi, cx + xo);
        }
    }
}

namespace {
// BLOCK's alignment: 0 (default) or 1 left, 2 centre, 3 right, also as
// L, C (or M), R or the words; anything else is left, noted in `assumed`.
long long BlockAlignment(const std::string &text, std::string &assumed) {
    const std::string a = Upper(Trim(text));
    if (a == "0" || a == "1" || a == "L" || a == "LEFT") return 1;
    if (a == "2" || a == "C" || a == "M" || a == "CENTER" || a == "CENTRE" || a == "MIDDLE") return 2;
    if (a == "3" || a == "R" || a == "RIGHT") return 3;
    assumed += ", alignment \"" + Printable(text) + "\" unknown: left assumed";
    return 1;
}
}  // namespace

void Tspl::Block(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // BLOCK x,y,width,height,"font",rotation,x-mul,y-mul,[space,][align,][fit,]"content":
    // the content wrapped at word ends to lines of at most `width` dots,
    // `space` dots between lines, as many lines as `height` holds.
    long long x, y, w, h, rot, xm, ym, space = 0, align = 1;
    if (args.size() < 9 || !Int(args[0], x) || !Int(args[1], y) || !Int(args[2], w) || !Int(args[3], h) ||
        !Int(args[5], rot) || !Int(args[6], xm) || !Int(args[7], ym)) {
        sink_.Log(off, false, shown + ": needs x,y,width,height,\"font\",rotation,x-mul,y-mul,\"content\"");
        return;
    }
    // The optional space, alignment and fit as clients send them: numbers,
    // or the alignment as a letter or word; what was not understood is
    // assumed (and told in the log).
    std::string assumed;
    // With nine parameters the ninth is the content; the tenth makes room for the spacing, the
    // eleventh for the alignment. A fit value is accepted but not looked at.
    if (args.size() >= 10 && !Int(args[8], space)) {
        space = 0;
        assumed += ", line spacing \"" + Printable(args[8].text) + "\" read as 0";
    }
    if (args.size() >= 11) align = BlockAlignment(args[9].text, assumed);
    const int quarter = Quarter(rot);
    if (quarter < 0) {
        sink_.Log(off, false, shown + ": rotation must be 0, 90, 180 or 270");
        return;
    }
    if (align == 0) align = 1;
    const std::string &font = args[4].text;
    const int mx = static_cast<int>(std::clamp<long long>(xm, 1, 10)),
              my = static_cast<int>(std::clamp<long long>(ym, 1, 10));
    // One letter is laid out to learn the cell height and whether the font is scalable, and to
    // refuse an unknown font before any wrapping. After this the later calls with the same font
    // cannot fail, so the result is not tested when the lines are drawn.
    TextLayout probe;
    if (!LayoutText(font, "A", my, probe)) {
        sink_.Log(off, false, shown + ": unknown font \"" + Printable(font) + "\"");
        return;
    }
    const int fx = probe.scalable ? 1 : mx, fy = probe.scalable ? 1 : my;
    // From one line to the next: font "3" is 24 dots high, doubled 48, and with 4 dots of space
    // that makes 52. Negative space counts as 0.
    const long long line_h = static_cast<long long>(probe.ch) * fy + std::clamp<long long>(space, 0, kMaxCoord);
    // Words, greedily put on lines.
    std::vector<std::string> lines;
    std::string line;
    const std::string &content = args.back().text;
    std::size_t at = 0;
    // Widths add up word by word (each word laid out once).
    auto width = [&](const std::string &text) {
        TextLayout l;
        return LayoutText(font, text, my, l) ? static_cast<long long>(l.width) * fx : 0;
    };
    const long long space_w = width(" ");
    long long line_w = 0;
    // At most about 1000 lines are collected, whatever the length of the content.
    while (at < content.size() && lines.size() < 1000) {
        std::size_t next = content.find(' ', at);
        if (next == std::string::npos) next = content.size();
        // Two blanks in a row give an empty word. Within a line it adds its blank and so keeps the
        // distance; at the start of a line the next word replaces it.
        const std::string word = content.substr(at, next - at);
        at = next + 1;
        const long long word_w = width(word);
        // The first word of a line is not compared with w, so a word wider than the box gets a
        // line to itself and runs over.
        if (line.empty()) {
            line = word;
            line_w = word_w;
        } else if (line_w + space_w + word_w <= w) {
            line += " " + word;
            line_w += space_w + word_w;
        } else {
            // The word does not fit: HELLO WORLD in a 12 dot font needs 60 + 12 + 60 = 132 dots,
            // so in a box 100 wide WORLD starts a new line.
            lines.push_back(line);
            line = word;
            line_w = word_w;
        }
    }
    if (!line.empty()) lines.push_back(line);
    std::size_t drawn = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const long long d = static_cast<long long>(k) * line_h;
        // The space below the last line need not fit. With h 100, characters 24 high and 28 from
        // line to line, the third line ends at 56 + 24 = 80 and the fourth would end at 108, so
        // three are drawn. Taking at least line_h lets the first line through in a box that is too
        // low.
        if (d + probe.ch * fy > std::max(h, line_h)) break;
        // Moves the point to the middle or the right edge of the box; PlaceText then moves each
        // line back by half or all of its own width.
        const long long along = align == 2 ? w / 2 : align == 3 ? w : 0;
        long long lx = x, ly = y;
        // Lines follow each other across the reading direction: below one another when upright,
        // each further to the left at 90 degrees. The reference point is not added here, since
        // PlaceText does it.
        switch (quarter) {
        case 0: lx += along, ly += d; break;
        case 1: lx -= d, ly += along; break;
        case 2: lx -= along, ly -= d; break;
        default: lx += d, ly -= along; break;
        }
        TextLayout layout;
        LayoutText(font, lines[k], my, layout);
        PlaceText(layout, fx, fy, lx, ly, align, quarter);
        ++drawn;
    }
    sink_.Log(off, true,
              shown + ": " + std::to_string(drawn) + " of " + std::to_string(lines.size()) + " lines, aligned " +
                  (align == 2   ? "centre"
                   : align == 3 ? "right"
                                : "left") +
                  assumed);
}

void Tspl::Barcode(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // BARCODE x,y,"type",height,readable,rotation,narrow,wide,[alignment,]"content"
    long long x, y, height, readable, rot, narrow, wide, align = 1;
    if (args.size() < 9 || !Int(args[0], x) || !Int(args[1], y) || !Int(args[3], height) || !Int(args[4], readable) ||
        !Int(args[5], rot) || !Int(args[6], narrow) || !Int(args[7], wide) ||
        (args.size() >= 10 && !Int(args[8], align))) {
        sink_.Log(off, false, shown + ": needs x,y,\"type\",height,readable,rotation,narrow,wide,\"content\"");
        return;
    }
    const int quarter = Quarter(rot);
    Symbology sym;
    if (quarter < 0) {
        sink_.Log(off, false, shown + ": rotation must be 0, 90, 180 or 270");
        return;
    }
    if (!FindSymbology(args[2].text, sym)) {
        sink_.Log(off, false, shown + ": unknown code type \"" + Printable(args[2].text) + "\"");
        return;
    }
    std::string data = args.back().text;
    std::string note;
    // zint takes the add-on behind a "+". With a +2 type, 12345678901234 becomes 123456789012+34;
    // data that already has a "+", or is no longer than the add-on, stays as it is.
    if (sym.addon > 0 && data.find('+') == std::string::npos && data.size() > static_cast<std::size_t>(sym.addon))
        data = data.substr(0, data.size() - sym.addon) + "+" + data.substr(data.size() - sym.addon);
    // Codabar data needs a letter from A to D at both ends. If the first character is none of
    // them, both are added: 12345 becomes A12345A.
    if (sym.zint == BARCODE_CODABAR && !data.empty() && !std::strchr("ABCDabcd", data.front())) data = "A" + data + "A";
    if (args[2].text == "128M") {
        // Manual code sets: "!" and three digits are control codes.
        std::string plain;
        for (std::size_t i = 0; i < data.size(); ++i) {
            // "!105ABC" becomes "ABC". A "!" without three characters behind it, or without a
            // digit next, is kept as data.
            if (data[i] == '!' && i + 3 < data.size() && std::isdigit(static_cast<unsigned char>(data[i + 1])))
                i += 3;
            else
                plain.push_back(data[i]);
        }
        data = plain;
    }
    // GS1 data gives its application identifiers in (..) or [..].
    const int input_mode = sym.zint != BARCODE_GS1_128         ? DATA_MODE
                           : (!data.empty() && data[0] == '(') ? GS1_MODE | GS1PARENS_MODE
                                                               : GS1_MODE;
    LinearSymbol symbol = EncodeLinear(sym.zint, data, sym.option_2, input_mode);
    // Data that zint refuses as GS1 is encoded once more as plain Code 128, so a barcode still
    // appears; the note in the log tells the difference.
    if (!symbol.ok && sym.zint == BARCODE_GS1_128) {
        symbol = EncodeLinear(BARCODE_CODE128, data);
        note = " (not GS1 data: drawn as code 128)";
    }
    if (!symbol.ok) {
        sink_.Log(off, false, shown + ": " + symbol.error);
        return;
    }
    const int bar_h = static_cast<int>(std::clamp<long long>(height, 1, 4096));
    Bitmap bars = RenderBars(symbol, static_cast<int>(std::clamp<long long>(narrow, 1, 64)),
                             static_cast<int>(std::clamp<long long>(wide, 1, 128)), sym.two_widths, bar_h);
    // 1, 2 and 3 put the text left, centred or right under the bars; other values draw the bars
    // alone.
    if (readable >= 1 && readable <= 3) {
        bool known;
        // Font "2" is one of the numbered fonts, so known needs no test. If zint gives no readable
        // text, the data itself is shown.
        Bitmap text = TextStrip("2", symbol.text.empty() ? data : symbol.text, 1, 1, known);
        // The bars with their text below, placed as one picture.
        const int width = std::max(bars.Width(), text.Width());
        // Bars of 200 dots and a text of 120 give (200 - 120) / 2 = 40 for the centre. For a text
        // wider than the bars this is negative, and the 0 used below lets it start at their left
        // edge.
        const int tx = readable == 2   ? (bars.Width() - text.Width()) / 2
                       : readable == 3 ? bars.Width() - text.Width()
                                       : 0;
        // The text sits 2 dots below the bars. Aligning by the width of the bars alone keeps them
        // in place, however wide the text is.
        PlacePieces({{&bars, 0, 0}, {&text, std::max(0, tx), bars.Height() + 2}}, width,
                    bars.Height() + 2 + text.Height(), x, y, align, quarter, bars.Width());
    } else {
        PlaceAligned(bars, x, y, align, quarter, bars.Width());
    }
    sink_.Log(
        off, true,
        shown + ": barcode " + std::to_string(bars.Width()) + " x " + std::to_string(bars.Height()) + " dots" + note);
}

void Tspl::Qrcode(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    // QRCODE x,y,ECC,cell,mode,rotation,[model,[mask,]]"content"
    long long x, y, cell, rot;
    if (args.size() < 7 || !Int(args[0], x) || !Int(args[1], y) || !Int(args[3], cell) || !Int(args[5], rot)) {
        sink_.Log(off, false, shown + ": needs x,y,ECC level,cell width,mode,rotation,\"content\"");
        return;
    }
    const std::string level = Upper(Trim(args[2].text));
    // The place in "LMQH", 0 to 3; EncodeQr counts from 1, so Q is 2 here and 3 there.
    const std::size_t ecc = level.size() == 1 ? std::string("LMQH").find(level[0]) : std::string::npos;
    const int quarter = Quarter(rot);
    const std::string mode = Upper(Trim(args[4].text));
    if (ecc == std::string::npos || quarter < 0 || (mode != "A" && mode != "M")) {
        sink_.Log(off, false, shown + ": ECC level L/M/Q/H, mode A/M and rotation 0/90/180/270 expected");
        return;
    }
    int mask = -1;
    std::string note;
    // The content is last here as well: with seven parameters the seventh is the content and not a
    // model, and a mask is present only from nine on.
    if (args.size() >= 8) {
        const std::string model = Upper(Trim(args[6].text));
        if (model == "M1") note = " (model 1 drawn as model 2)";
    }
    if (args.size() >= 9) {
        const std::string m = Upper(Trim(args[7].text));
        // S3 fixes mask 3; other values leave the choice to the encoder.
        if (m.size() == 2 && m[0] == 'S' && m[1] >= '0' && m[1] <= '7') mask = m[1] - '0';
    }
    const std::string data = mode == "M" ? ManualQrData(args.back().text) : args.back().text;
    MatrixSymbol symbol = EncodeQr(data, static_cast<int>(ecc) + 1, 0, mask);
    if (!symbol.ok) {
        sink_.Log(off, false, shown + ": " + symbol.error);
        return;
    }
    const int c = static_cast<int>(std::clamp<long long>(cell, 1, 64));
    Place(RenderMatrix(symbol, c), x + setup_.ref_x, y + setup_.ref_y, quarter);
    sink_.Log(off, true,
              shown + ": QR code " + std::to_string(symbol.size) + " modules of " + std::to_string(c) + " dots" + note);
}

void Tspl::PutBmp(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long x, y;
    if (args.size() < 3 || !Int(args[0], x) || !Int(args[1], y)) {
        sink_.Log(off, false, shown + ": needs x,y,\"file name\"");
        return;
    }
    // The name must be the one given in DOWNLOAD. The file is kept as it came and decoded each
    // time it is drawn.
    auto it = printer_.memory.files.find(args[2].text);
    if (it == printer_.memory.files.end()) {
        sink_.Log(off, false, shown + ": no such file in the printer");
        return;
    }
    Bitmap picture;
    std::string error;
    if (!DecodeBmp(it->second, picture, &error)) {
        sink_.Log(off, false, shown + ": " + error);
        return;
    }
    Place(picture, x + setup_.ref_x, y + setup_.ref_y, 0);
    sink_.Log(
        off, true,
        shown + ": picture " + std::to_string(picture.Width()) + " x " + std::to_string(picture.Height()) + " dots");
}

void Tspl::Print(const std::vector<TsplArg> &args, const std::string &shown, std::size_t off) {
    long long sets = 0, copies = 1;
    if (args.empty() || !Int(args[0], sets) || sets < 1 ||
        (args.size() >= 2 && (!Int(args[1], copies) || copies < 0))) {
        sink_.Log(off, false, shown + ": needs sets (1 or more)[,copies]");
        return;
    }
    Page page;
    page.kind = Page::Kind::Label;
    // PRINT 2,3 makes 6 labels; copies of 0 count as 1, so PRINT 2,0 makes 2.
    page.copies = sets * std::max(1LL, copies);
    page.image = Bitmap(label_.Width(), label_.Height());
    // Works on a copy, so label_ stays as drawn: another PRINT gives the same label, and later
    // commands add to it until CLS or SIZE. The shift comes before mirroring and turning, so it
    // counts in the label's own directions; with direction 0, a shift of 8 down moves the picture
    // 8 up on the finished label.
    page.image.Draw(label_, setup_.shift_x, setup_.shift_y, Blend::Overwrite);
    if (setup_.mirror) page.image.MirrorX();
    if (setup_.direction == 0) page.image.TurnHalf();
    sink_.Emit(std::move(page));
    unprinted_ = false;
    sink_.Log(off, true, shown + ": " + std::to_string(sets * std::max(1LL, copies)) + " label(s)");
}

// Meant to follow the last Parse, whose lines may still belong to a program. A drawing without
// PRINT is only reported, and no page is sent for it.
void Tspl::Finish(std::size_t offset) {
    if (in_program_) {
        in_program_ = false;
        StoreProgram(offset, false);
    }
    if (unprinted_) sink_.Log(offset, false, "end of job: the label drawn since the last PRINT is not printed");
}

}  // namespace velmora::sim
