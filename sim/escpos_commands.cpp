// The receipt printer's commands: one table of every command of both
// command sets, and the functions that carry them out.
#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include "escpos.h"
#include "escpos_internal.h"
#include "symbols.h"

namespace velmora::sim {

using namespace escpos;

namespace {
// Decodes a stream of printer commands and carries them out on the receipt being built. Step hands
// printable bytes to Text and looks control bytes up in one static table, whose rows give the
// introducing bytes, the rule for the length and the handler, which runs once the whole command
// has arrived. Handlers change print modes, the pending line, the paper position or the printer's
// memory, and log to the sink. Listing describes the same table, so a row serves decoding and
// documentation alike. The three constants are bit flags for the command sets a row belongs to.
constexpr unsigned kOwn = 1, kCommon = 2, kBoth = kOwn | kCommon;
// The longest QR code data of GS k 20 ... 00 looked for before its 00.
constexpr std::size_t kMaxQr = 7089;

// Turns the hex notation of a table row into raw bytes: "1D 28 6B" gives the three bytes 1D, 28
// and 6B. Digits are taken two at a time, so a row must spell a byte with two digits; a lone digit
// would make the loop step past the end of the string.
std::string Bytes(const char *hex) {
    std::string out;
    for (const char *c = hex; *c;) {
        if (*c == ' ') {
            ++c;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(c, 2), nullptr, 16)));
        c += 2;
    }
    return out;
}

std::string On(bool on) { return on ? "on" : "off"; }

// The cast is needed because char may be signed: a byte of 80 or more would otherwise be compared
// with a negative number and never match.
bool SameByte(std::uint8_t b, char c) { return b == static_cast<std::uint8_t>(c); }
}  // namespace

// One command in one or both sets. Bytes that mean different things in the two sets get two rows
// with disjoint `sets`, as 1B 2D does (overline in one, underline in the other), since Step
// carries out the first row that matches.
struct EscPos::Row {
    const char *hex;    // the bytes that introduce the command
    unsigned sets;      // kOwn, kCommon or both
    // How Step finds the full size: Fixed takes `bytes` as it is, Declared16 and Declared32 add
    // the little-endian count held in the last 2 or 4 of those bytes, and Measured asks `measure`.
    Length length;      //
    std::size_t bytes;  // Fixed: the whole command; otherwise the bytes needed to tell its length
    Handler handler;    // carries out the whole command
    const char *what;   // what this printer does with it
    // Called once `bytes` bytes are there, so it may read that far without a check. An answer
    // above the number of bytes received means that more are needed.
    Measure measure = nullptr;
    std::size_t head = 0;       // Measured: the bytes in front of its data (0: `bytes`)
    const char *how = nullptr;  // Measured: how its length is known
    // Filled in by Table(); the rows themselves leave it empty.
    std::string intro = {};     // `hex` as bytes
};

// Builds the rows on the first call and keeps them until the program ends. Rows() stores pointers
// into this vector, so it must not grow or move afterwards, which the const static ensures.
const std::vector<EscPos::Row> &EscPos::Table() {
    using L = Length;
    static const std::vector<Row> table = [] {
        // The order here is the order in which Listing() reports the commands. Matching does not
        // need a longer introduction to stand before a shorter one, as Rows() sorts them.
        std::vector<Row> rows = {
            // Single control bytes.
            {"09", kBoth, L::Fixed, 1, &EscPos::Tab, "HT: to the next tab stop"},
            {"0A", kBoth, L::Fixed, 1, &EscPos::LineFeed, "LF: print the line (after a CR that printed: nothing)"},
            {"0C", kBoth, L::Fixed, 1, &EscPos::ToNextLabel, "FF: to the start of the next label (`--label-pitch`)"},
            {"0D", kBoth, L::Fixed, 1, &EscPos::CarriageReturn, "CR: print the line"},
            {"10 04", kBoth, L::Fixed, 3, &EscPos::RealtimeStatus, "real-time status n, answered at once"},
            {"10 05", kBoth, L::Fixed, 3, &EscPos::RealtimeRequest, "real-time request: logged"},
            {"10 14", kBoth, L::Measured, 3, &EscPos::DrawerPulse,
             "fn 1: real-time drawer kick; fn 2 (power off) and others: logged", &EscPos::DrawerPulseSize, 0,
             "5 bytes for fn 1 and 2, else 3"},
            {"18", kBoth, L::Fixed, 1, &EscPos::PageMode, "CAN: cancel page mode data: logged"},
            {"12 21", kBoth, L::Fixed, 4, &EscPos::BackFeed, "back feed nL nH dots"},
            // ESC
            {"1B 0C", kBoth, L::Fixed, 2, &EscPos::PassOver, "page mode print: passed over"},
            {"1B 20", kBoth, L::Fixed, 3, &EscPos::CharacterSpacing, "n dots after every character"},
            {"1B 21", kOwn, L::Fixed, 3, &EscPos::CharacterFormat,
             "character format: bit 3 emphasized, 4 double height, 5 double width"},
            {"1B 21", kCommon, L::Fixed, 3, &EscPos::PrintMode,
             "print mode: bit 0 font B, 3 emphasized, 4 double height, 5 double width, 7 underline"},
            {"1B 24", kBoth, L::Fixed, 4, &EscPos::AbsolutePosition, "absolute position nL nH dots"},
            {"1B 25", kBoth, L::Fixed, 3, &EscPos::NotInSet, "user-defined characters on/off: logged"},
            {"1B 28", kBoth, L::Declared16, 5, &EscPos::FunctionPassOver,
             "functions with a declared length (beeper, ...): passed over"},
            {"1B 2A", kBoth, L::Measured, 5, &EscPos::BitImage,
             "bit image, 8 or 24 dots high, single or double density", &EscPos::BitImageSize, 0,
             "5 + nL nH columns x 1 or 3 bytes"},
            {"1B 2D", kOwn, L::Fixed, 3, &EscPos::UnderOverline, "overline n dots (1 or 2)"},
            {"1B 2D", kCommon, L::Fixed, 3, &EscPos::Underline, "underline n dots (1 or 2)"},
            {"1B 2E", kOwn, L::Fixed, 3, &EscPos::UnderOverline, "underline n dots (1 or 2)"},
            {"1B 2E", kCommon, L::Fixed, 3, &EscPos::PassOver, "passed over"},
            {"1B 31", kOwn, L::Fixed, 3, &EscPos::LineGap, "n dots between lines"},
            {"1B 31", kCommon, L::Fixed, 3, &EscPos::PassOver, "passed over"},
            {"1B 32", kOwn, L::Fixed, 2, &EscPos::DefaultLineGap, "default line spacing"},
            {"1B 32", kCommon, L::Fixed, 2, &EscPos::DefaultPitch, "line pitch 30 dots"},
            {"1B 33", kOwn, L::Fixed, 3, &EscPos::NotInSet, "logged: not in this set"},
            {"1B 33", kCommon, L::Fixed, 3, &EscPos::LinePitch, "line pitch n dots"},
            {"1B 34", kBoth, L::Fixed, 3, &EscPos::Italic, "italic on (n odd or '1') or off: drawn slanted"},
            {"1B 3C", kBoth, L::Fixed, 2, &EscPos::PassOver, "return home: passed over"},
            {"1B 3D", kBoth, L::Fixed, 3, &EscPos::NotInSet, "peripheral device: logged"},
            {"1B 3F", kBoth, L::Fixed, 3, &EscPos::PassOver, "cancel user-defined character: passed over"},
            {"1B 40", kBoth, L::Fixed, 2, &EscPos::Initialise, "initialise: modes, tables and tab stops reset"},
            {"1B 42", kBoth, L::Fixed, 4, &EscPos::PassOver, "buzzer: passed over"},
            {"1B 44", kBoth, L::Measured, 2, &EscPos::TabStops, "tab stops in characters", &EscPos::TabStopsSize, 0,
             "up to a 00 (at most 32 stops)"},
            {"1B 45", kBoth, L::Fixed, 3, &EscPos::Emphasized, "emphasized on/off"},
            {"1B 47", kOwn, L::Fixed, 3, &EscPos::NotInSet, "logged: not in this set"},
            {"1B 47", kCommon, L::Fixed, 3, &EscPos::DoubleStrike, "double-strike (drawn as emphasized)"},
            {"1B 49", kBoth, L::Fixed, 3, &EscPos::PassOver, "passed over"},
            {"1B 4A", kBoth, L::Fixed, 3, &EscPos::FeedDots, "print the line and feed n dots"},
            {"1B 4B", kBoth, L::Fixed, 3, &EscPos::PassOver, "reverse feed: passed over"},
            {"1B 4C", kBoth, L::Fixed, 2, &EscPos::PassOver, "page mode: passed over"},
            {"1B 4D", kOwn, L::Fixed, 3, &EscPos::NotInSet, "logged: not in this set"},
            {"1B 4D", kCommon, L::Fixed, 3, &EscPos::Font, "font A (12 x 24) or B (9 x 17)"},
            {"1B 51", kOwn, L::Fixed, 3, &EscPos::Indent, "right indent n characters"},
            {"1B 51", kCommon, L::Fixed, 3, &EscPos::PassOver, "passed over"},
            {"1B 52", kBoth, L::Fixed, 3, &EscPos::InternationalSet, "international character set n (0..16)"},
            {"1B 53", kBoth, L::Fixed, 2, &EscPos::PageMode, "standard mode: logged"},
            {"1B 54", kBoth, L::Fixed, 3, &EscPos::PageMode, "page mode direction: logged"},
            {"1B 55", kOwn, L::Fixed, 3, &EscPos::Magnification, "horizontal magnification 1..8"},
            {"1B 55", kCommon, L::Fixed, 3, &EscPos::PassOver, "unidirectional printing: passed over"},
            {"1B 56", kOwn, L::Fixed, 3, &EscPos::Magnification, "vertical magnification 1..8"},
            {"1B 56", kCommon, L::Fixed, 3, &EscPos::Rotation90, "characters turned by 90 degrees"},
            {"1B 57", kBoth, L::Fixed, 10, &EscPos::PassOver, "page mode print area: passed over"},
            {"1B 58", kOwn, L::Fixed, 4, &EscPos::MagnificationBoth, "magnification a x b"},
            {"1B 58", kCommon, L::Fixed, 4, &EscPos::PassOver, "passed over"},
            {"1B 5A", kBoth, L::Declared16, 7, &EscPos::Print2d,
             "print the 2D code of GS Z: v r k nL nH data (PDF417 columns, level; QR version, level L M Q H; k "
             "module size)"},
            {"1B 5C", kOwn, L::Fixed, 4, &EscPos::PassOver, "passed over"},
            {"1B 5C", kCommon, L::Fixed, 4, &EscPos::RelativePosition, "relative position (signed) in dots"},
            {"1B 61", kBoth, L::Fixed, 3, &EscPos::Alignment, "alignment left, centre, right (also '0'..'2')"},
            {"1B 63", kOwn, L::Fixed, 3, &EscPos::UpsideDown, "upside-down lines"},
            {"1B 63", kCommon, L::Fixed, 4, &EscPos::PassOver, "paper sensors and panel buttons: passed over"},
            {"1B 64", kBoth, L::Fixed, 3, &EscPos::FeedLines, "print the line and feed n lines"},
            {"1B 65", kBoth, L::Fixed, 3, &EscPos::PassOver, "reverse feed n lines: passed over"},
            {"1B 69", kOwn, L::Fixed, 2, &EscPos::ToNextLabel, "feed to the start of the next label"},
            {"1B 69", kCommon, L::Fixed, 2, &EscPos::CutCommand, "cut"},
            {"1B 6C", kOwn, L::Fixed, 3, &EscPos::Indent, "left indent n characters"},
            {"1B 6C", kCommon, L::Fixed, 3, &EscPos::PassOver, "passed over"},
            {"1B 6D", kOwn, L::Fixed, 2, &EscPos::PassOver, "passed over"},
            {"1B 6D", kCommon, L::Fixed, 2, &EscPos::CutCommand, "partial cut"},
            {"1B 70", kBoth, L::Fixed, 5, &EscPos::DrawerKick, "drawer kick: logged, the drawer signal reads open"},
            {"1B 72", kBoth, L::Fixed, 3, &EscPos::PassOver, "print colour: passed over"},
            {"1B 74", kBoth, L::Fixed, 3, &EscPos::CodePageCommand, "code page of the bytes 80..FF (list below)"},
            {"1B 75", kBoth, L::Fixed, 3, &EscPos::PassOver, "peripheral status: passed over"},
            {"1B 76", kBoth, L::Fixed, 2, &EscPos::StatusRequest, "status byte, answered"},
            {"1B 7B", kOwn, L::Fixed, 3, &EscPos::NotInSet, "logged: not in this set"},
            {"1B 7B", kCommon, L::Fixed, 3, &EscPos::UpsideDown, "upside-down lines"},
            // FS
            {"1C 21", kBoth, L::Fixed, 3, &EscPos::NotInSet, "double-byte print mode: logged"},
            {"1C 26", kBoth, L::Fixed, 2, &EscPos::DoubleByteOn, "double-byte characters on"},
            {"1C 28 41", kBoth, L::Declared16, 5, &EscPos::DoubleByteFunction,
             "double-byte font: logged, the `--double-byte` table is used"},
            {"1C 28", kBoth, L::Declared16, 5, &EscPos::FunctionPassOver, "passed over by its declared length"},
            {"1C 2D", kBoth, L::Fixed, 3, &EscPos::NotInSet, "double-byte underline: logged"},
            {"1C 2E", kBoth, L::Fixed, 2, &EscPos::DoubleByteOff, "double-byte characters off"},
            {"1C 32", kBoth, L::Fixed, 76, &EscPos::PassOver, "user-defined double-byte character: passed over"},
            {"1C 3F", kBoth, L::Fixed, 4, &EscPos::PassOver, "cancel user-defined double-byte character: passed over"},
            {"1C 43", kBoth, L::Fixed, 3, &EscPos::DoubleByteSystem,
             "double-byte code system: logged, the `--double-byte` table is used"},
            {"1C 49", kBoth, L::Fixed, 3, &EscPos::CharacterRotation, "characters turned by n x 90 degrees"},
            {"1C 53", kBoth, L::Fixed, 4, &EscPos::NotInSet, "double-byte spacing: logged"},
            {"1C 57", kBoth, L::Fixed, 3, &EscPos::NotInSet, "double-byte quadruple size: logged"},
            {"1C 70", kBoth, L::Fixed, 4, &EscPos::NotInSet, "print stored (NV) image: logged"},
            {"1C 72", kBoth, L::Fixed, 3, &EscPos::Script, "superscript 1, subscript 2, normal 0"},
            // GS
            {"1D 0C", kCommon, L::Fixed, 2, &EscPos::ToNextLabel,
             "feed to the start of the next label (every `--label-pitch` dots), as `0C`"},
            {"1D 21", kBoth, L::Fixed, 3, &EscPos::CharacterSize, "character size 1..8 x 1..8"},
            {"1D 24", kBoth, L::Fixed, 4, &EscPos::PassOver, "page mode position: passed over"},
            {"1D 28 4C", kCommon, L::Declared16, 5, &EscPos::GraphicsFunction,
             "graphics: fn 112 stores raster graphics (scale 1 or 2, colour 49), fn 50 prints them"},
            {"1D 28 6B", kCommon, L::Declared16, 5, &EscPos::Symbol2dFunction,
             "2D codes: cn 49 QR code (fn 65, 67, 69, 80, 81), cn 48 PDF417 (fn 65..70, 80, 81), cn 54 Data Matrix "
             "(fn 66, 67, 80, 81)"},
            {"1D 28", kBoth, L::Declared16, 5, &EscPos::FunctionPassOver, "passed over by its declared length"},
            {"1D 2A", kBoth, L::Measured, 4, &EscPos::DownloadLogo, "download a bit image, kept from job to job",
             &EscPos::LogoSize, 0, "4 + x x y x 8"},
            {"1D 2F", kBoth, L::Fixed, 3, &EscPos::PrintLogo, "print the downloaded image, scaled by m"},
            {"1D 38 4C", kCommon, L::Declared32, 7, &EscPos::GraphicsFunction, "graphics, as GS ( L"},
            {"1D 38", kBoth, L::Declared32, 7, &EscPos::FunctionPassOver, "passed over by its declared length"},
            {"1D 3A", kBoth, L::Fixed, 2, &EscPos::PassOver, "macro definition: passed over"},
            {"1D 42", kBoth, L::Fixed, 3, &EscPos::Highlight, "white on black"},
            {"1D 45", kBoth, L::Fixed, 3, &EscPos::PassOver, "print density: passed over"},
            {"1D 48", kBoth, L::Fixed, 3, &EscPos::BarcodeText, "barcode text none, above, below, both"},
            {"1D 49", kBoth, L::Fixed, 3, &EscPos::NotInSet, "printer ID: logged"},
            {"1D 4C", kOwn, L::Fixed, 4, &EscPos::NotInSet, "logged: not in this set"},
            {"1D 4C", kCommon, L::Fixed, 4, &EscPos::PrintArea, "left margin nL nH dots"},
            {"1D 50", kBoth, L::Fixed, 4, &EscPos::NotInSet, "motion units: logged"},
            {"1D 54", kBoth, L::Fixed, 3, &EscPos::PassOver, "print position to the line start: passed over"},
            {"1D 56", kBoth, L::Measured, 3, &EscPos::CutCommand,
             "cut (m 0, 1, 48, 49), feed n dots and cut (m 65, 66, 97, 98, 103, 104)", &EscPos::CutSize, 0,
             "3 bytes, 4 for m 65, 66, 97, 98, 103, 104"},
            {"1D 57", kOwn, L::Fixed, 3, &EscPos::QrModuleSize, "QR module size n dots"},
            {"1D 57", kCommon, L::Fixed, 4, &EscPos::PrintArea, "print area width nL nH dots"},
            {"1D 5A", kBoth, L::Fixed, 3, &EscPos::Select2dType,
             "2D code of ESC Z: 0 PDF417, 1 Data Matrix, 2 QR code"},
            {"1D 5C", kBoth, L::Fixed, 4, &EscPos::PassOver, "page mode relative position: passed over"},
            {"1D 5E", kBoth, L::Fixed, 5, &EscPos::PassOver, "run macro: passed over"},
            {"1D 61", kBoth, L::Fixed, 3, &EscPos::AutomaticStatus, "automatic status back: logged"},
            {"1D 62", kBoth, L::Fixed, 3, &EscPos::NotInSet, "smoothing: logged"},
            {"1D 63", kBoth, L::Fixed, 2, &EscPos::PassOver, "passed over"},
            {"1D 66", kOwn, L::Fixed, 3, &EscPos::NotInSet, "logged: not in this set"},
            {"1D 66", kCommon, L::Fixed, 3, &EscPos::BarcodeFont, "barcode text font: logged, drawn in font A"},
            {"1D 68", kBoth, L::Fixed, 3, &EscPos::BarcodeHeight, "barcode height n dots"},
            {"1D 6A", kBoth, L::Fixed, 3, &EscPos::PassOver, "automatic status back (ink): passed over"},
            {"1D 6B", kBoth, L::Measured, 3, &EscPos::BarcodeCommand,
             "barcodes m 0..6 and 65..73; QR code (m 32, 97), Data Matrix (33, 98), PDF417 (34, 99)",
             &EscPos::BarcodeSize, 7, "m 0..6, 32..34: up to a 00; m 65..73: n; m 97..99: nL nH"},
            {"1D 72", kBoth, L::Fixed, 3, &EscPos::StatusCommand, "status n, answered"},
            {"1D 76", kBoth, L::Measured, 3, &EscPos::Raster, "raster image, m scales by 1 or 2 each way",
             &EscPos::RasterSize, 8, "8 + xL xH x yL yH"},
            {"1D 77", kBoth, L::Fixed, 3, &EscPos::BarcodeWidth, "barcode module width 1..6 dots"},
            {"1D 7A", kBoth, L::Fixed, 5, &EscPos::PassOver, "passed over"},
        };
        // Completes the rows: the introduction as bytes for matching, and a `head` of 0 replaced
        // by `bytes`, so 1D 2A gets 4 while 1D 76 keeps its own 8.
        for (Row &r : rows) {
            r.intro = Bytes(r.hex);
            if (r.head == 0) r.head = r.bytes;
        }
        return rows;
    }();
    return table;
}

// Narrows the search to the rows of one set that begin with the byte `lead`. The index is built
// once, with 0 for the own set and 1 for the common one, and a row marked for both is entered in
// both. A lead byte that no row uses gives an empty list, and Step then treats it as unknown or
// stray.
const std::vector<const EscPos::Row *> &EscPos::Rows(bool common, std::uint8_t lead) {
    static const auto index = [] {
        std::array<std::array<std::vector<const Row *>, 256>, 2> by;
        for (const Row &r : Table())
            for (int set = 0; set < 2; ++set)
                if (r.sets & (set ? kCommon : kOwn)) by[set][static_cast<std::uint8_t>(r.intro[0])].push_back(&r);
        // Longest introduction first, because Step takes the first match: with 1D 28 in front, the
        // general pass-over row would swallow the 2D code functions of 1D 28 6B. The sort is
        // stable, so rows of equal length keep the table's order.
        for (auto &sets : by)
            for (auto &rows : sets)
                std::stable_sort(rows.begin(), rows.end(),
                                 [](const Row *a, const Row *b) { return a->intro.size() > b->intro.size(); });
        return by;
    }();
    return index[common ? 1 : 0][lead];
}

// Puts the table into words, one entry per row, with the length rule spelled out according to its
// kind.
std::vector<CommandListing> EscPos::Listing() {
    std::vector<CommandListing> out;
    for (const Row &r : Table()) {
        CommandListing c;
        c.bytes = r.hex;
        c.sets = r.sets == kBoth ? "both" : r.sets == kOwn ? "own" : "common";
        switch (r.length) {
        case Length::Fixed: c.length = std::to_string(r.bytes) + (r.bytes == 1 ? " byte" : " bytes"); break;
        // Byte positions are counted from 1 here: a row with 5 bytes in front reads "bytes 4-5",
        // which are p[3] and p[4] in Step.
        case Length::Declared16:
            c.length = std::to_string(r.bytes) + " + the 16-bit count in its bytes " + std::to_string(r.bytes - 1) +
                       "-" + std::to_string(r.bytes);
            break;
        // The 4 count bytes close the head in the same way: 7 bytes in front give "bytes 4-7".
        case Length::Declared32:
            c.length = std::to_string(r.bytes) + " + the 32-bit count in its bytes " + std::to_string(r.bytes - 3) +
                       "-" + std::to_string(r.bytes);
            break;
        case Length::Measured: c.length = r.how; break;
        }
        c.what = r.what;
        out.push_back(std::move(c));
    }
    return out;
}

// Gives a command a readable name for the log from the n bytes at p; n must be at least 1. Callers
// set the detail through n: with 2 the name stops after the second byte, as in "GS k", while a
// larger n adds the parameters that tell picture modes and symbols apart.
std::string EscPos::CommandName(const std::uint8_t *p, std::size_t n) {
    static const char *const kLeads[][2] = {
        {"\x1B", "ESC"}, {"\x1D", "GS"}, {"\x1C", "FS"}, {"\x10", "DLE"}, {"\x12", "DC2"}};
    std::string name;
    for (const auto &l : kLeads)
        if (p[0] == static_cast<std::uint8_t>(l[0][0])) name = l[1];
    // A lead byte without a name in the list, such as 0D, is shown in hex.
    if (name.empty()) return Hex(p, 1);
    if (n < 2) return name;
    // A visible second byte is shown as its character and others, the space included, in hex: 1B
    // 2A becomes "ESC *", while 1B 20 gets the hex form.
    name += p[1] > 0x20 && p[1] < 0x7F ? " " + std::string(1, static_cast<char>(p[1])) : " " + Hex(p + 1, 1);
    // The parameters that tell the size of pictures and symbols.
    if (p[0] == GS && p[1] == 'v' && n >= 4) return name + " " + static_cast<char>(p[2]) + " " + Num(p[3]);
    if (p[0] == ESC && p[1] == '*' && n >= 3) return name + " " + Num(p[2]);
    if (p[0] == GS && p[1] == 'k' && n >= 3) return name + " " + Hex(p + 2, 1);
    if (p[0] == GS && p[1] == '*' && n >= 4) return name + " " + Num(p[2]) + " " + Num(p[3]);
    // GS ( k, GS 8 L, FS ( A: the function letter too.
    if (n >= 3 && (p[1] == '(' || (p[0] == GS && p[1] == '8')))
        name += p[2] >= 0x20 && p[2] < 0x7F ? " " + std::string(1, static_cast<char>(p[2])) : " ?";
    return name;
}

// The command at p: found in the table by its introducing bytes, its
// length told as the row says, carried out once complete.
std::size_t EscPos::Step(const std::uint8_t *p, std::size_t n, std::size_t off, bool end) {
    offset_ = off;
    // The flag lives for one step. It is saved and cleared here, so that CR LF prints one line,
    // while text between the two makes the LF count again.
    const bool after_cr = cr_printed_;
    cr_printed_ = false;
    const std::uint8_t b = p[0];
    // Bytes 80..FF take this way too, so the table is searched for control bytes alone.
    if (b >= 0x20 && b != 0x7F) return Text(p, n, off, end);
    // Tells a command cut off in its introduction from one that is not in the table.
    bool partial = false;  // the bytes so far begin a command of the table
    for (const Row *row : Rows(common_, b)) {
        const std::size_t intro = row->intro.size();
        // Too few bytes to compare in full. If they agree with the start of the row, the rest may
        // still be on its way: a lone 1B agrees with the ESC rows, and the step waits.
        if (n < intro) {
            partial = partial || std::equal(p, p + n, row->intro.begin(), SameByte);
            continue;
        }
        if (!std::equal(p, p + intro, row->intro.begin(), SameByte)) continue;
        std::size_t size = row->bytes;
        if (row->length != Length::Fixed) {
            // The count, or what a measure reads without a check, lies within these bytes, so
            // nothing can be computed before they are there.
            if (n < row->bytes) return Short(p, n, off, end);
            // The count leaves out the bytes in front of it: 1D 28 6B 03 00 has p[3] = 3 and p[4]
            // = 0, so the command is 5 + 3 = 8 bytes long. For 1B 5A the head is 7 bytes and the
            // count sits in p[5] and p[6].
            if (row->length == Length::Declared16)
                size = row->bytes + (p[row->bytes - 2] | static_cast<std::size_t>(p[row->bytes - 1]) << 8);
            else if (row->length == Length::Declared32)
                size = row->bytes + (p[row->bytes - 4] | static_cast<std::size_t>(p[row->bytes - 3]) << 8 |
                                     static_cast<std::size_t>(p[row->bytes - 2]) << 16 |
                                     static_cast<std::size_t>(p[row->bytes - 1]) << 24);
            else
                size = (this->*row->measure)(p, n, end);
            // Tested as soon as the size is known, before the data is there, so a huge count does
            // not make the step wait for all of it. The first comparison keeps the unsigned
            // subtraction from wrapping when the size is not above `bytes`.
            if (size > row->bytes && size - row->bytes > printer_.settings.max_command_bytes)
                return Oversized(off, CommandName(p, n), size);
        }
        // Waits until the whole command is there; a measure that has not found the end answers
        // more than n for this purpose. Handlers rely on it: they read up to p[size - 1] and are
        // not given n.
        if (size == 0 || size > n) return Short(p, n, off, end);
        // Tells LineFeed whether the step just before was a CR that printed. cr_printed_ itself is
        // already cleared, so that CarriageReturn can set it anew.
        after_cr_ = after_cr;
        (this->*row->handler)(p, size, off);
        return size;
    }
    // This must come before the answers for unknown bytes: a lone 10 at the end of a chunk would
    // otherwise be taken for a stray byte before its 04 arrives.
    if (partial) return Short(p, n, off, end);
    // The second byte goes with the introducer, as it would come out as text if it is printable.
    // Parameters behind it cannot be skipped, since their number is unknown, and are read as
    // ordinary bytes.
    if (b == ESC || b == GS || b == FS || b == DC2) {
        if (n < 2) return Short(p, n, off, end);
        sink_.Log(off, false, "unknown command " + CommandName(p, n) + " (its length is not known; 2 bytes taken)");
        return 2;
    }
    return Stray(p, n, off, end);
}

// ---- Measures --------------------------------------------------------

std::size_t EscPos::TabStopsSize(const std::uint8_t *p, std::size_t n, bool /*end*/) const {
    // The stops begin at p[2] and end at a 00 or after 32 of them. 1B 44 08 10 00 ends the loop at
    // i = 4 and measures 5 bytes.
    std::size_t i = 2;
    while (i < n && p[i] != 0 && i - 2 < 32) ++i;
    // No end seen yet: n + 1 makes Step wait. That includes 32 stops with nothing behind them,
    // because a 00 that follows still belongs to the command.
    if (i >= n) return n + 1;
    // A closing 00 is counted in; without one, the byte after the 32nd stop is left for the next
    // step.
    return p[i] == 0 ? i + 1 : i;
}

// The size follows from the mode and the little-endian column count: m 33 with 2C 01 is 300
// columns of 3 bytes, 5 + 900 = 905 bytes in all. The 5 header bytes are there when Step calls, so
// n is not needed.
std::size_t EscPos::BitImageSize(const std::uint8_t *p, std::size_t /*n*/, bool /*end*/) const {
    const int m = p[2];
    if (m != 0 && m != 1 && m != 32 && m != 33) return 5;  // no such mode: the 5 bytes alone
    const std::size_t columns = p[3] | static_cast<std::size_t>(p[4]) << 8;
    return 5 + (m >= 32 ? 3 : 1) * columns;
}

std::size_t EscPos::RasterSize(const std::uint8_t *p, std::size_t n, bool /*end*/) const {
    // Only the form with '0' has a known layout. For another third byte 3 is returned, by which
    // Raster recognises the unknown command.
    if (p[2] != '0') return 3;
    // Width and height lie in p[4] to p[7], beyond the 3 bytes Step has checked, so 8 is returned
    // to wait for them.
    if (n < 8) return 8;
    // A picture 48 bytes wide and 24 rows high takes 8 + 48 x 24 = 1160 bytes. The factors are
    // widened first, as the product of two 16-bit values can exceed an int.
    return 8 + static_cast<std::size_t>(p[4] | p[5] << 8) * static_cast<std::size_t>(p[6] | p[7] << 8);
}

// The data is x * 8 columns of y bytes: x = 2 and y = 3 give 4 + 16 x 3 = 52 bytes.
std::size_t EscPos::LogoSize(const std::uint8_t *p, std::size_t /*n*/, bool /*end*/) const {
    return 4 + static_cast<std::size_t>(p[2]) * p[3] * 8;
}

// The layout depends on m, and Step has checked just the first 3 bytes, so the branches compare
// with n before reading on. BarcodeCommand recognises faulty commands by the size returned here,
// so the two must be changed together.
std::size_t EscPos::BarcodeSize(const std::uint8_t *p, std::size_t n, bool /*end*/) const {
    const int m = p[2];
    if (m <= 6) {
        // Data up to a 00; a byte outside the printable range ends the
        // command as faulty and is then read as an ordinary byte.
        std::size_t i = 3;
        while (i < n && p[i] >= 0x20 && p[i] < 0x7F && i - 3 < 255) ++i;
        if (i < n && p[i] == 0) return i + 1;
        // What has come so far is printable and below the limit of 255, so the closing 00 may
        // still follow.
        if (i == n && i - 3 < 255) return n + 1;
        return i;
    }
    // A length byte in p[3] instead of a closing 00: m 73 with p[3] = 10 measures 14 bytes. Until
    // p[3] is there the answer is 4, which is more than n and so waits.
    if (m >= 65 && m <= 73) return n < 4 ? 4 : 4 + p[3];
    if (m >= 32 && m <= 34) {
        // GS k m v r data 00: 2D codes.
        if (n < 5) return 5 + 1;
        std::size_t i = 5;
        while (i < n && p[i] != 0 && i - 5 <= kMaxQr) ++i;
        if (i < n && p[i] == 0) return i + 1;
        if (i - 5 > kMaxQr) return 5;  // no end in sight: the 5 bytes alone
        return n + 1;
    }
    // The 16-bit count is in p[5] and p[6]: 2C 01 gives 7 + 300 = 307 bytes.
    if (m >= 97 && m <= 99) return n < 7 ? 7 : 7 + (p[5] | static_cast<std::size_t>(p[6]) << 8);
    return 3;
}

// The modes that feed before the cut carry a fourth byte with the distance in dots; CutCommand
// tells the two forms apart by this size.
std::size_t EscPos::CutSize(const std::uint8_t *p, std::size_t /*n*/, bool /*end*/) const {
    const int m = p[2];
    return (m == 65 || m == 66 || m == 97 || m == 98 || m == 103 || m == 104) ? 4 : 3;
}

// Functions 1 and 2 carry two bytes more. For others the length is unknown, so they end after the
// function number, and DrawerPulse takes a size of 3 as the sign of that.
std::size_t EscPos::DrawerPulseSize(const std::uint8_t *p, std::size_t /*n*/, bool /*end*/) const {
    return (p[2] == 1 || p[2] == 2) ? 5 : 3;
}

// ---- Control bytes and real-time commands ----------------------------

void EscPos::LineFeed(const std::uint8_t *, std::size_t, std::size_t off) {
    // The CR has already printed the line and moved the paper, so its LF must not feed a second
    // time.
    if (after_cr_ && line_.empty()) {
        sink_.Log(off, true, "LF (ends the line the CR printed)");
    } else if (!PrintLine(true)) {
        // An empty line still moves the paper: by the pitch if one is set, otherwise by the cell
        // height times the height factor plus the gap. Font A with a factor of 1 and a gap of 6
        // feeds 24 + 6 = 30 dots.
        Feed(pitch_ >= 0 ? pitch_ : static_cast<long long>(CellH()) * HeightFactor() + line_gap_);
        sink_.Log(off, true, "LF: empty line");
    } else {
        sink_.Log(off, true, "LF: print line");
    }
}

void EscPos::CarriageReturn(const std::uint8_t *, std::size_t, std::size_t off) {
    // Stays false when there was nothing to print, so an LF after a CR on an empty line feeds as
    // usual.
    cr_printed_ = PrintLine(true);
    sink_.Log(off, true, cr_printed_ ? "CR: print line" : "CR");
}

// Moves the pen to the first stop beyond it, counting columns of one unmagnified cell plus the
// character spacing. With 12-dot cells, no spacing, stops 8 and 16 and the pen at 100, the stop at
// 96 is passed and the pen goes to 192. The search relies on the rising order TabStops keeps. If
// no stop is left, or it lies beyond the print area, the pen stays.
void EscPos::Tab(const std::uint8_t *, std::size_t, std::size_t off) {
    const int step = CellW() + char_space_;
    auto stop = std::find_if(tabs_.begin(), tabs_.end(), [&](int c) { return c * step > pen_; });
    if (stop != tabs_.end() && *stop * step <= AreaWidth()) {
        pen_ = *stop * step;
        sink_.Log(off, true, "HT: to column " + Num(*stop));
    } else {
        sink_.Log(off, true, "HT: no further tab stop");
    }
}

// Shared by 0C, 1D 0C and 1B 69. The size is tested before p[1], since in the one-byte form p[1]
// is not part of the command.
void EscPos::ToNextLabel(const std::uint8_t *p, std::size_t size, std::size_t off) {
    NextLabel();
    sink_.Log(off, true,
              (size == 1      ? std::string("FF")
               : p[1] == 0x0C ? "GS FF"
                              : CommandName(p, size)) +
                  ": to the next label");
}

// The pending line is printed first, so that its dots land at the old position and not further up.
// The way back ends at the top of the paper: 80 dots back from row 50 gives 0.
void EscPos::BackFeed(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int dots = p[2] | p[3] << 8;
    PrintLine(true);
    y_ = std::max(0LL, y_ - dots);
    printed_ = true;
    sink_.Log(off, true, "DC2 ! " + Num(dots) + ": back feed " + Num(dots) + " dots");
}

// The drawer signal comes from the clock: it reads open until the time that DrawerKick or
// DrawerPulse stored in the printer's memory. The steady clock keeps this right when the system
// time is changed.
void EscPos::RealtimeStatus(const std::uint8_t *p, std::size_t, std::size_t off) {
    const bool drawer = std::chrono::steady_clock::now() < printer_.memory.drawer_until;
    const std::uint8_t answer = printer_.settings.status.RealtimeByte(p[2], drawer);
    sink_.Reply(answer);
    sink_.Log(off, true, "DLE EOT " + Num(p[2]) + ": real-time status, answered " + Hex(&answer, 1));
}

void EscPos::RealtimeRequest(const std::uint8_t *p, std::size_t, std::size_t off) {
    sink_.Log(off, true, "DLE ENQ " + Num(p[2]) + ": real-time request (nothing to do)");
}

// p[3] and p[4] are read only in the 5-byte form; with a size of 3 they would belong to the next
// command.
void EscPos::DrawerPulse(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // DLE DC4 fn: 1 m t real-time drawer pulse, 2 a b power off.
    if (size == 3) {
        sink_.Log(off, false, "DLE DC4 " + Num(p[2]) + ": not carried out (its length is not known; 3 bytes taken)");
    } else if (p[2] == 1) {
        // How long the drawer reads open comes from the settings. The pulse time in the command,
        // in units of 100 ms, goes into the log alone: 2 is logged as 200 ms.
        printer_.memory.drawer_until =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(printer_.settings.drawer_ms);
        sink_.Log(off, true,
                  "DLE DC4 1 " + Num(p[3]) + " " + Num(p[4]) + ": real-time drawer kick, " + Num(p[4] * 100) + " ms");
    } else {
        sink_.Log(off, false, "DLE DC4 2: power off is not carried out");
    }
}

// ---- Commands passed over ----------------------------------------------

void EscPos::PassOver(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // The name is built from 2 bytes at most, so the parameters appear once, in the hex part.
    // Handing over a smaller size keeps CommandName from reading beyond the command.
    sink_.Log(off, false,
              CommandName(p, std::min<std::size_t>(size, 2)) + " (" + Hex(p + 2, size - 2) + "): not carried out, " +
                  Num(static_cast<int>(size)) + " bytes passed over");
}

// Although the command does nothing, its length is known from the table, so its parameters are
// taken with it and do not turn up as text.
void EscPos::NotInSet(const std::uint8_t *p, std::size_t size, std::size_t off) {
    sink_.Log(off, false,
              CommandName(p, std::min<std::size_t>(size, 2)) + (size > 2 ? " " + Hex(p + 2, size - 2) : std::string()) +
                  ": not part of this printer's command set");
}

// Three bytes reach the function letter, as in "GS ( A"; the rows that lead here have at least 5
// bytes, so it is there.
void EscPos::FunctionPassOver(const std::uint8_t *p, std::size_t size, std::size_t off) {
    sink_.Log(off, false,
              CommandName(p, 3) + ": function not carried out, " + std::to_string(size) + " bytes passed over");
}

// CAN is a single byte, so the name must not take in the byte behind it, which belongs to the next
// command. The parameter is shown for the 3-byte form alone.
void EscPos::PageMode(const std::uint8_t *p, std::size_t size, std::size_t off) {
    sink_.Log(off, false,
              CommandName(p, std::min<std::size_t>(size, 2)) + (size > 2 ? " " + Num(p[2]) : std::string()) +
                  ": page mode is not emulated");
}

// ---- Print modes -----------------------------------------------------

void EscPos::Initialise(const std::uint8_t *, std::size_t, std::size_t off) {
    // Logged before anything is cleared, because the message depends on whether a line is pending.
    sink_.Log(off, true, line_.empty() ? "ESC @: initialise" : "ESC @: initialise (the unprinted line is dropped)");
    line_.clear();
    pen_ = 0;
    Reset();
}

// The line is printed without its spacing, as the n dots take its place. With no line pending the
// paper still moves by n dots.
void EscPos::FeedDots(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    if (!PrintLine(false))
        sink_.Log(off, true, "ESC J " + Num(v) + ": feed " + Num(v) + " dots");
    else
        sink_.Log(off, true, "ESC J " + Num(v) + ": print line and feed " + Num(v) + " dots");
    Feed(v);
}

// The pending line is printed with its own spacing, and the n lines come on top of that. Their
// height is the pitch, or the plain cell height plus the gap whatever the font and magnification:
// with 24 + 6 dots, n = 3 feeds 90.
void EscPos::FeedLines(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    PrintLine(true);
    Feed(static_cast<long long>(v) * (pitch_ >= 0 ? pitch_ : kCellH + line_gap_));
    sink_.Log(off, true, "ESC d " + Num(v) + ": feed " + Num(v) + " lines");
}

// Serves 1B 63 in the own set and 1B 7B in the common one, which is why the name is taken from the
// bytes. Bit 0 decides, so '0' and '1' work like 0 and 1.
void EscPos::UpsideDown(const std::uint8_t *p, std::size_t, std::size_t off) {
    upside_down_ = Digit(p[2]) & 1;
    sink_.Log(off, true, CommandName(p, 2) + " " + Num(p[2]) + ": upside-down printing " + On(upside_down_));
}

// In the own set 1B 2E is the underline and 1B 2D the overline, whereas the common set uses 1B 2D
// for its underline and goes through Underline. A value other than 1 or 2 switches the line off.
void EscPos::UnderOverline(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int d = Digit(p[2]);
    const int thickness = (d == 1 || d == 2) ? d : 0;
    const bool under = p[1] == '.';
    (under ? underline_ : overline_) = thickness;
    sink_.Log(off, true,
              CommandName(p, 2) + " " + Num(p[2]) + ": " + (under ? "underline " : "overline ") +
                  (thickness ? Num(thickness) + " dot" : std::string("off")));
}

// Sets the same field as bit 7 of PrintMode, which puts it to 1 or 0, so a thickness of 2 is lost
// when a print mode follows.
void EscPos::Underline(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int d = Digit(p[2]);
    underline_ = (d == 1 || d == 2) ? d : 0;
    sink_.Log(off, true,
              "ESC - " + Num(p[2]) + ": underline " + (underline_ ? Num(underline_) + " dot" : std::string("off")));
}

// The right edge itself is still allowed. A position beyond it leaves the pen where it was and is
// not pulled back to the edge. The value is little-endian: 2C 01 is 300 dots.
void EscPos::AbsolutePosition(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int pos = p[2] | p[3] << 8;
    if (pos <= AreaWidth()) {
        pen_ = pos;
        sink_.Log(off, true, "ESC $ " + Num(pos) + ": absolute position");
    } else {
        sink_.Log(off, false, "ESC $ " + Num(pos) + ": position beyond the print area");
    }
}

void EscPos::RelativePosition(const std::uint8_t *p, std::size_t, std::size_t off) {
    // The 16 bits are a signed number: F0 FF reads as FFF0, which is -16 and takes a pen at 100 to
    // 84.
    const int rel = static_cast<std::int16_t>(p[2] | p[3] << 8);
    const int pos = pen_ + rel;
    if (pos >= 0 && pos <= AreaWidth()) {
        pen_ = pos;
        sink_.Log(off, true, "ESC \\ " + Num(rel) + ": relative position, now " + Num(pos));
    } else {
        sink_.Log(off, false, "ESC \\ " + Num(rel) + ": position outside the print area");
    }
}

// The indent is held to the number of cells that fit across the paper: at 12 dots a cell, 576-dot
// paper allows 48.
void EscPos::Indent(const std::uint8_t *p, std::size_t, std::size_t off) {
    const bool left = p[1] == 'l';
    (left ? left_indent_ : right_indent_) = std::min<int>(p[2], paper_width_ / kCellW);
    sink_.Log(off, true,
              CommandName(p, 2) + " " + Num(p[2]) + ": " + (left ? "left" : "right") + " indent " + Num(p[2]) +
                  " characters");
}

// Sets the space below the characters, unlike LinePitch, which sets the whole distance from line
// to line.
void EscPos::LineGap(const std::uint8_t *p, std::size_t, std::size_t off) {
    line_gap_ = p[2];
    sink_.Log(off, true, "ESC 1 " + Num(p[2]) + ": line spacing " + Num(p[2]) + " dots");
}

void EscPos::DefaultLineGap(const std::uint8_t *, std::size_t, std::size_t off) {
    line_gap_ = kDefaultGap;
    sink_.Log(off, true, "ESC 2: default line spacing");
}

// Both fields must go back: a pitch of -1 means that none is set, and the line height is then
// worked out from the characters and the gap.
void EscPos::DefaultPitch(const std::uint8_t *, std::size_t, std::size_t off) {
    pitch_ = -1;
    line_gap_ = kDefaultGap;
    sink_.Log(off, true, "ESC 2: default line spacing (30 dots)");
}

// A set pitch takes precedence over the gap in LineFeed and FeedLines. 0 is a valid pitch, hence
// the tests there for 0 or more.
void EscPos::LinePitch(const std::uint8_t *p, std::size_t, std::size_t off) {
    pitch_ = p[2];
    sink_.Log(off, true, "ESC 3 " + Num(p[2]) + ": line spacing " + Num(p[2]) + " dots");
}

// The spacing also widens the tab columns, because Tab counts a column as the cell plus this
// value.
void EscPos::CharacterSpacing(const std::uint8_t *p, std::size_t, std::size_t off) {
    char_space_ = p[2];
    sink_.Log(off, true, "ESC SP " + Num(p[2]) + ": character spacing " + Num(p[2]) + " dots");
}

void EscPos::Alignment(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int a = Digit(p[2]);
    if (a >= 0 && a <= 2) {
        align_ = a;
        sink_.Log(off, true, "ESC a " + Num(p[2]) + ": alignment " + AlignName(a));
    } else {
        sink_.Log(off, false, "ESC a " + Num(p[2]) + ": no such alignment");
    }
}

// Values outside 1..8 are pulled to the nearest end, so 0 gives 1 and 12 gives 8.
// MagnificationBoth and CharacterSize write the same two fields, so the latest command wins.
void EscPos::Magnification(const std::uint8_t *p, std::size_t, std::size_t off) {
    const bool horizontal = p[1] == 'U';
    const int f = std::clamp<int>(p[2], 1, 8);
    (horizontal ? hmag_ : vmag_) = f;
    sink_.Log(off, true,
              CommandName(p, 2) + " " + Num(p[2]) + ": " + (horizontal ? "horizontal" : "vertical") +
                  " magnification " + Num(f));
}

void EscPos::MagnificationBoth(const std::uint8_t *p, std::size_t, std::size_t off) {
    hmag_ = std::clamp<int>(p[2], 1, 8);
    vmag_ = std::clamp<int>(p[3], 1, 8);
    sink_.Log(off, true, "ESC X " + Num(p[2]) + " " + Num(p[3]) + ": magnification " + Num(hmag_) + " x " + Num(vmag_));
}

// Shares rotation_ with CharacterRotation, where 1 stands for a quarter turn. Here 1 and 2 both
// select that turn, and another value ends the rotation.
void EscPos::Rotation90(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int d = Digit(p[2]);
    rotation_ = (d == 1 || d == 2) ? 1 : 0;
    sink_.Log(off, d <= 2, "ESC V " + Num(p[2]) + ": 90 degree rotation " + On(rotation_ != 0));
}

// The three modes are set from their bits, so a clear bit switches its mode off: 30 gives double
// height and width and ends an earlier emphasis. Font and underline stay as they are, unlike in
// PrintMode.
void EscPos::CharacterFormat(const std::uint8_t *p, std::size_t, std::size_t off) {
    const std::uint8_t v = p[2];
    emphasized_ = v & 0x08;
    double_height_ = v & 0x10;
    double_width_ = v & 0x20;
    sink_.Log(off, true,
              "ESC ! " + Hex(&v, 1) + ": character format" + (emphasized_ ? " emphasized" : "") +
                  (double_height_ ? " double-height" : "") + (double_width_ ? " double-width" : ""));
}

// Replaces font, emphasis, double sizes and underline in one go: 88 means font A, emphasized,
// normal size and a 1-dot underline, and 00 clears them. The factors set by CharacterSize are
// separate fields and are not touched.
void EscPos::PrintMode(const std::uint8_t *p, std::size_t, std::size_t off) {
    const std::uint8_t v = p[2];
    font_b_ = v & 0x01;
    emphasized_ = v & 0x08;
    double_height_ = v & 0x10;
    double_width_ = v & 0x20;
    underline_ = (v & 0x80) ? 1 : 0;
    sink_.Log(off, true,
              "ESC ! " + Hex(&v, 1) + ": print mode, font " + (font_b_ ? "B" : "A") +
                  (emphasized_ ? " emphasized" : "") + (double_height_ ? " double-height" : "") +
                  (double_width_ ? " double-width" : "") + (underline_ ? " underline" : ""));
}

void EscPos::Emphasized(const std::uint8_t *p, std::size_t, std::size_t off) {
    emphasized_ = p[2] & 1;
    sink_.Log(off, true, "ESC E " + Num(p[2]) + ": emphasized " + On(emphasized_));
}

// Uses the same flag as Emphasized, so either command can switch off what the other switched on.
void EscPos::DoubleStrike(const std::uint8_t *p, std::size_t, std::size_t off) {
    emphasized_ = p[2] & 1;
    sink_.Log(off, true, "ESC G " + Num(p[2]) + ": double-strike " + On(emphasized_));
}

void EscPos::Italic(const std::uint8_t *p, std::size_t, std::size_t off) {
    italic_ = Digit(p[2]) & 1;
    sink_.Log(off, true, "ESC 4 " + Num(p[2]) + ": italic " + On(italic_));
}

// Anything but 1 or '1' selects font A. CellW and CellH follow this flag, so the tab columns and
// the height of an empty line change with it.
void EscPos::Font(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int d = Digit(p[2]);
    font_b_ = d == 1;
    sink_.Log(off, d <= 2, "ESC M " + Num(p[2]) + ": font " + (font_b_ ? "B (9 x 17)" : "A (12 x 24)"));
}

void EscPos::TabStops(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // Tab stops in characters, ascending, up to a 00 (at most 32).
    const std::size_t stop_end = p[size - 1] == 0 ? size - 1 : size;
    // A value that is not above the last one kept is left out, so 8 16 12 24 becomes 8 16 24; Tab
    // needs the rising order. With no values the list is emptied, and HT then leaves the pen
    // alone.
    std::vector<int> stops;
    for (std::size_t k = 2; k < stop_end; ++k)
        if (stops.empty() || p[k] > stops.back()) stops.push_back(p[k]);
    tabs_ = stops;
    std::string list;
    for (int s : stops) list += " " + Num(s);
    sink_.Log(off, true, "ESC D: tab stops" + (list.empty() ? std::string(" cleared") : list));
}

void EscPos::Highlight(const std::uint8_t *p, std::size_t, std::size_t off) {
    highlight_ = Digit(p[2]) & 1;
    sink_.Log(off, true, "GS B " + Num(p[2]) + ": highlight (white on black) " + On(highlight_));
}

// The high nibble is the width and the low one the height, both one less than the factor: 11 gives
// 2 x 2 and 70 gives 8 x 1. Nibbles above 7 are held at a factor of 8.
void EscPos::CharacterSize(const std::uint8_t *p, std::size_t, std::size_t off) {
    const std::uint8_t v = p[2];
    hmag_ = std::min(8, (v >> 4) + 1);
    vmag_ = std::min(8, (v & 0x0F) + 1);
    sink_.Log(off, true, "GS ! " + Hex(&v, 1) + ": character size " + Num(hmag_) + " x " + Num(vmag_));
}

// Sets the left margin (1D 4C) or the width (1D 57). The margin is kept 8 dots short of the
// paper's right edge, so 600 on 576-dot paper becomes 568, while the width is stored as given.
void EscPos::PrintArea(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2] | p[3] << 8;
    const bool left = p[1] == 'L';
    // The pending line belongs to the old area, so it has to be printed before the margin or the
    // width changes.
    PrintLine(true);
    if (left)
        area_left_ = std::min(v, paper_width_ - 8);
    else
        area_width_ = v;
    sink_.Log(
        off, true,
        CommandName(p, 2) + " " + Num(v) + ": print area " + (left ? "left margin " : "width ") + Num(v) + " dots");
}

// The value counts quarter turns. Unlike in Rotation90, one outside 0..3 leaves the current
// rotation in force.
void EscPos::CharacterRotation(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int r = Digit(p[2]);
    if (r >= 0 && r <= 3) {
        rotation_ = r;
        sink_.Log(off, true, "FS I " + Num(p[2]) + ": character rotation " + Num(r * 90) + " degrees");
    } else {
        sink_.Log(off, false, "FS I " + Num(p[2]) + ": no such rotation");
    }
}

void EscPos::Script(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int s = Digit(p[2]);
    script_ = (s == 1 || s == 2) ? s : 0;
    sink_.Log(off, true,
              "FS r " + Num(p[2]) + ": " +
                  (script_ == 1   ? "superscript"
                   : script_ == 2 ? "subscript"
                                  : "normal script"));
}

// ---- Character tables ------------------------------------------------

void EscPos::CodePageCommand(const std::uint8_t *p, std::size_t, std::size_t off) {
    SelectCodePage(p[2], off, "ESC t " + Num(p[2]));
}

// A number without a name falls back to set 0 and does not keep the set chosen before.
void EscPos::InternationalSet(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    if (const char *name = InternationalSetName(v)) {
        intl_ = v;
        sink_.Log(off, true, "ESC R " + Num(v) + ": international characters " + name);
    } else {
        intl_ = 0;
        sink_.Log(off, false, "ESC R " + Num(v) + ": international set not drawn (USA)");
    }
}

void EscPos::DoubleByteOn(const std::uint8_t *, std::size_t, std::size_t off) {
    cjk_mode_ = true;
    sink_.Log(off, true, "FS &: double-byte characters on (" + dbcs_name_ + ")");
}

void EscPos::DoubleByteOff(const std::uint8_t *, std::size_t, std::size_t off) {
    cjk_mode_ = false;
    sink_.Log(off, true, "FS .: double-byte characters off");
}

// Changes nothing but the log: the double-byte table is not switched by this command.
void EscPos::DoubleByteSystem(const std::uint8_t *p, std::size_t, std::size_t off) {
    sink_.Log(off, true, "FS C " + Num(p[2]) + ": double-byte code system (characters read as " + dbcs_name_ + ")");
}

void EscPos::DoubleByteFunction(const std::uint8_t *, std::size_t, std::size_t off) {
    sink_.Log(off, true, "FS ( A: double-byte font selection (drawn with the " + dbcs_name_ + " font)");
}

// ---- Paper, drawer and status ----------------------------------------

void EscPos::CutCommand(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // 1B 69 and 1B 6D are 2 bytes long, so they must be dealt with before p[2] is read.
    if (p[0] == ESC) {
        Cut(off, CommandName(p, 2));
        return;
    }
    const int m = p[2];
    // The line is printed before the feed, so that the n dots lie between it and the cut. Of the
    // modes with a feed, the odd ones 65, 97 and 103 are logged as a cut and the even ones as a
    // partial cut.
    if (size == 4) {
        PrintLine(true);
        Feed(p[3]);
        Cut(off, "GS V " + Num(m) + " " + Num(p[3]) + ": feed " + Num(p[3]) + " dots and " +
                     (m & 1 ? "cut" : "partial cut"));
        return;
    }
    // Brings the two spellings together: 0 and 48 are the cut, 1 and 49 the partial one.
    const int d = Digit(static_cast<std::uint8_t>(m));
    Cut(off, "GS V " + Num(m) + ": " + (d == 0 ? "cut" : "partial cut"));
}

void EscPos::StatusRequest(const std::uint8_t *, std::size_t, std::size_t off) {
    const std::uint8_t answer = printer_.settings.status.EscPosByte();
    sink_.Reply(answer);
    sink_.Log(off, true, "ESC v: status request, answered " + Hex(&answer, 1));
}

// The drawer opens whichever pin is named, and for the time in the settings, not for the pulse.
// The pulse times are logged from units of 2 ms, so 25 reads as 50 ms.
void EscPos::DrawerKick(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int pin = Digit(p[2]);
    printer_.memory.drawer_until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(printer_.settings.drawer_ms);
    sink_.Log(off, pin <= 1,
              "ESC p " + Num(p[2]) + " " + Num(p[3]) + " " + Num(p[4]) + ": drawer kick, pin " + Num(pin == 1 ? 5 : 2) +
                  ", on " + Num(p[3] * 2) + " ms, off " + Num(p[4] * 2) + " ms (the drawer signal reads open for " +
                  Num(printer_.settings.drawer_ms) + " ms)");
}

void EscPos::StatusCommand(const std::uint8_t *p, std::size_t, std::size_t off) {
    // 1 (49): paper sensor, bits 0-1 near end, bits 2-3 paper out;
    // 2 (50): drawer, bit 0 the drawer signal.
    const int which = Digit(p[2]);
    const bool drawer = std::chrono::steady_clock::now() < printer_.memory.drawer_until;
    // The own set answers with real-time byte 4 whatever n is; the common set replaces the answer
    // below.
    std::uint8_t answer = printer_.settings.status.RealtimeByte(4);
    if (common_) {
        const Status &st = printer_.settings.status;
        // A raw status of 0 or more in the settings overrides the computed one, for the drawer as
        // well as for the paper. Otherwise the paper bits come in pairs: near end and out together
        // give 03 | 0C = 0F.
        if (st.raw >= 0)
            answer = static_cast<std::uint8_t>(st.raw);
        else if (which == 2)
            answer = drawer ? 1 : 0;
        else
            answer = (st.paper_near_end ? 0x03 : 0) | (st.paper_out ? 0x0C : 0);
    }
    sink_.Reply(answer);
    sink_.Log(off, true, "GS r " + Num(p[2]) + ": status, answered " + Hex(&answer, 1));
}

void EscPos::AutomaticStatus(const std::uint8_t *p, std::size_t, std::size_t off) {
    sink_.Log(off, true, "GS a " + Num(p[2]) + ": automatic status back noted (answers only when asked)");
}

// ---- Pictures ----------------------------------------------------------

void EscPos::BitImage(const std::uint8_t *p, std::size_t size, std::size_t off) {
    const int m = p[2];
    // A valid mode with no columns is 5 bytes long as well, so the size does not prove a fault and
    // the mode has to be tested too.
    if (size == 5 && m != 0 && m != 1 && m != 32 && m != 33) {
        sink_.Log(off, false, "ESC * " + Num(m) + ": no such bit-image mode");
        return;
    }
    const int columns = p[3] | p[4] << 8;
    const int rows = m >= 32 ? 24 : 8;
    const std::size_t per_column = rows / 8;
    // Single density (m 0 and 32) prints every column two dots wide.
    const int xs = (m == 0 || m == 32) ? 2 : 1;
    // Limits the bitmap to about the paper width, as the count can go up to 65535. On 576-dot
    // paper at double width, 576 / 2 + 1 = 289 columns are drawn at most.
    const int shown = std::min(columns, paper_width_ / xs + 1);
    Bitmap band(shown, rows);
    for (int x = 0; x < shown; ++x)
        for (std::size_t k = 0; k < per_column; ++k) {
            // The data runs column by column from the left, top byte first. In a 24-dot image,
            // byte k = 1 of column 10 is p[5 + 31], and a value of 20 there is bit = 2, which sets
            // row 8 + 2 = 10.
            const std::uint8_t b = p[5 + static_cast<std::size_t>(x) * per_column + k];
            for (int bit = 0; bit < 8; ++bit)
                if (b & (0x80 >> bit)) band.Set(x, static_cast<int>(k) * 8 + bit, true);
        }
    // The image joins the pending line beside the text and is printed with it, unlike Raster,
    // which prints a block of its own. The scaling is horizontal alone.
    AddItem(band.Scaled(xs, 1));
    sink_.Log(off, true, "ESC * " + Num(m) + ": bit image " + Num(columns) + " columns x " + Num(rows) + " dots");
}

void EscPos::Raster(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // A size of 3 means that the third byte was not '0', so there is no mode or size to read.
    if (size == 3) {
        sink_.Log(off, false, "unknown command GS v " + Hex(p + 2, 1));
        return;
    }
    const int m = p[3];
    const int xbytes = p[4] | p[5] << 8, rows = p[6] | p[7] << 8;
    const int mode = Digit(static_cast<std::uint8_t>(m));
    if (mode < 0 || mode > 3) {
        sink_.Log(off, false, "GS v 0 " + Num(m) + ": no such raster mode (image dropped)");
        return;
    }
    // Bit 0 doubles the width and bit 1 the height, so mode 3 doubles both.
    const int sx = (mode & 1) ? 2 : 1, sy = (mode & 2) ? 2 : 1;
    // Only the part that fits the paper and the paper length is drawn.
    const int width = std::min(xbytes * 8, paper_width_ / sx + 8);
    // Picture rows that still fit the paper length, plus one. With a limit of 1000, the paper at
    // 900 and double height, that is 100 / 2 + 1 = 51. The max keeps the figure from turning
    // negative once the limit is passed.
    const long long room = std::max(0LL, printer_.settings.max_receipt_rows - y_) / sy + 1;
    const int height = static_cast<int>(std::min<long long>(rows, room));
    Bitmap image(width, height);
    // A row starts xbytes after the one before even when the width is clipped; stepping by the
    // clipped width would shear the picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (p[8 + static_cast<std::size_t>(y) * xbytes + x / 8] & (0x80 >> (x % 8))) image.Set(x, y, true);
    image = image.Scaled(sx, sy);
    // The width limit above lets a few dots beyond the edge through, and the crop takes them off
    // after scaling.
    Block(image.Cropped(0, 0, std::min(image.Width(), paper_width_), image.Height()), off);
    // Rows left out still move the paper, so the position is that of the full picture: of 200 rows
    // at double height with 51 drawn, the other 149 feed 298 dots.
    if (height < rows) Feed(static_cast<long long>(rows - height) * sy);
    sink_.Log(off, true,
              "GS v 0 " + Num(m) + ": raster image " + Num(xbytes * 8) + " x " + Num(rows) + " dots" +
                  (xbytes * 8 * sx > paper_width_ ? " (cut at the paper edge)" : ""));
}

// Prints what DownloadLogo stored, perhaps in an earlier job. The mode bits mean the same as in
// Raster. Scaled() gives a new bitmap, so the stored image keeps its size for the next print.
void EscPos::PrintLogo(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int mode = Digit(p[2]);
    if (mode < 0 || mode > 3) {
        sink_.Log(off, false, "GS / " + Num(p[2]) + ": no such mode");
        return;
    }
    if (!printer_.memory.has_logo) {
        sink_.Log(off, false, "GS / " + Num(p[2]) + ": no downloaded image to print");
        return;
    }
    const Bitmap &logo = printer_.memory.logo;
    Bitmap image = logo.Scaled((mode & 1) ? 2 : 1, (mode & 2) ? 2 : 1);
    Block(image.Cropped(0, 0, std::min(image.Width(), paper_width_), image.Height()), off);
    sink_.Log(
        off, true,
        "GS / " + Num(p[2]) + ": print downloaded image " + Num(logo.Width()) + " x " + Num(logo.Height()) + " dots");
}

void EscPos::DownloadLogo(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int x = p[2], y = p[3];
    // Column after column from the left, y bytes each from the top,
    // most significant bit uppermost.
    Bitmap logo(x * 8, y * 8);
    // Runs through the data in step with the loops: x = 2 and y = 3 read 48 bytes, p[4] to p[51],
    // which is just what LogoSize measured.
    std::size_t at = 4;
    for (int col = 0; col < x * 8; ++col)
        for (int k = 0; k < y; ++k, ++at)
            for (int bit = 0; bit < 8; ++bit)
                if (p[at] & (0x80 >> bit)) logo.Set(col, k * 8 + bit, true);
    // The new image replaces the one before, and the flag set with it is what lets PrintLogo
    // print.
    printer_.memory.logo = logo;
    printer_.memory.has_logo = true;
    sink_.Log(off, true,
              "GS * " + Num(x) + " " + Num(y) + ": download image " + Num(x * 8) + " x " + Num(y * 8) + " dots");
}

void EscPos::GraphicsFunction(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // GS 8 L has a 4-byte count and GS ( L a 2-byte one. Graphics gets the data without this head,
    // so one function serves both forms.
    const std::size_t head = p[1] == '8' ? 7 : 5;
    Graphics(p + head, size - head, off, CommandName(p, 3));
}

// ---- Barcodes and 2D codes ---------------------------------------------

void EscPos::BarcodeHeight(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    // 0 is refused and the height before stays in force, which is also the one the log shows.
    if (v >= 1) bar_height_ = v;
    sink_.Log(off, v >= 1, "GS h " + Num(v) + ": barcode height " + Num(bar_height_) + " dots");
}

void EscPos::BarcodeWidth(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    const bool ok = v >= 1 && v <= 6;
    if (ok) bar_width_ = v;
    sink_.Log(
        off, ok,
        "GS w " + Num(v) + (ok ? ": barcode module width " + Num(v) + " dots" : std::string(": no such module width")));
}

void EscPos::BarcodeText(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int d = Digit(p[2]);
    const bool ok = d >= 0 && d <= 3;
    if (ok) hri_ = d;
    static const char *const where[] = {"none", "above", "below", "above and below"};
    sink_.Log(off, ok,
              "GS H " + Num(p[2]) +
                  (ok ? std::string(": barcode text ") + where[d] : std::string(": no such text position")));
}

void EscPos::BarcodeFont(const std::uint8_t *p, std::size_t, std::size_t off) {
    sink_.Log(off, true, "GS f " + Num(p[2]) + ": barcode text font (drawn in font A)");
}

// This size is used for the QR codes of GS k; ESC Z brings a module size of its own. A value
// outside 1..16 keeps the old one.
void EscPos::QrModuleSize(const std::uint8_t *p, std::size_t, std::size_t off) {
    const int v = p[2];
    const bool ok = v >= 1 && v <= 16;
    if (ok) qr_cell_ = v;
    sink_.Log(
        off, ok,
        "GS W " + Num(v) + (ok ? ": QR module size " + Num(v) + " dots" : std::string(": no such QR module size")));
}

// BarcodeSize has set the end of the command; here the size also shows whether that end was a
// proper one. Bar codes go to PrintBarcode with m unchanged. The 2D codes come in two forms,
// closed by a 00 or counted, and both lead to the same three functions.
void EscPos::BarcodeCommand(const std::uint8_t *p, std::size_t size, std::size_t off) {
    const int m = p[2];
    auto data = [&](std::size_t from, std::size_t to) {
        return std::string(reinterpret_cast<const char *>(p + from), to - from);
    };
    if (m <= 6) {
        // The test for more than 3 bytes matters for m 0: if faulty data follows at once the size
        // is 3, and p[2] = 0 would pass for the closing 00.
        if (size > 3 && p[size - 1] == 0)
            PrintBarcode(m, data(3, size - 1), off);
        else
            sink_.Log(off, false, "GS k " + Num(m) + ": barcode data not ended by 00 (command dropped)");
    } else if (m >= 65 && m <= 73) {
        PrintBarcode(m, data(4, size), off);
    } else if (m >= 32 && m <= 34) {
        // Exactly 5 is the answer of BarcodeSize when it finds no 00. A complete command with
        // empty data has 6 bytes, so it does not end up here.
        if (size == 5) {
            sink_.Log(off, false,
                      "GS k " + Hex(p + 2, 1) + ": 2D code data not ended by 00 within " + std::to_string(kMaxQr) +
                          " bytes (command dropped)");
            return;
        }
        const std::string d = data(5, size - 1);
        // p[3] and p[4] are version and level for a QR code, columns and level for PDF417, and
        // unused for Data Matrix. A PDF417 level above 8 is passed on as -1.
        if (m == 32)
            PrintQr(p[3], p[4], qr_cell_, d, off, "GS k 20");
        else if (m == 33)
            PrintDataMatrix(3, d, off, "GS k 21 Data Matrix");
        else
            PrintPdf417(p[3], p[4] <= 8 ? p[4] : -1, 2, 3, d, off, "GS k 22 PDF417");
    } else if (m >= 97 && m <= 99) {
        // Here the count in p[5] and p[6] marks the end, so the data may contain 00 bytes, which
        // the form above cannot carry.
        const std::string d = data(7, size);
        if (m == 97)
            PrintQr(p[3], p[4], qr_cell_, d, off, "GS k 61");
        else if (m == 98)
            PrintDataMatrix(3, d, off, "GS k 62 Data Matrix");
        else
            PrintPdf417(p[3], p[4] <= 8 ? p[4] : -1, 2, 3, d, off, "GS k 63 PDF417");
    } else {
        sink_.Log(off, false, "GS k " + Num(m) + ": no such symbology");
    }
}

void EscPos::Symbol2dFunction(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // Skips the three introducing bytes and the 2-byte count, so that Symbol2d starts at the
    // number of the symbol, cn.
    Symbol2d(p + 5, size - 5, off);
}

// Chooses what later ESC Z commands print. A value outside 0..2 keeps the earlier choice, which
// the log then names.
void EscPos::Select2dType(const std::uint8_t *p, std::size_t, std::size_t off) {
    static const char *const kTypes[] = {"PDF417", "Data Matrix", "QR code"};
    const int n = Digit(p[2]);
    if (n >= 0 && n <= 2) {
        symbol2d_ = n;
        sink_.Log(off, true, "GS Z " + Num(p[2]) + ": 2D code " + kTypes[n]);
    } else {
        sink_.Log(off, false, "GS Z " + Num(p[2]) + ": no such 2D code (" + kTypes[symbol2d_] + " kept)");
    }
}

void EscPos::Print2d(const std::uint8_t *p, std::size_t size, std::size_t off) {
    // ESC Z v r k nL nH data; v and r by the symbol of GS Z, k the module
    // size (the magnification) in dots.
    const int v = p[2], r = p[3], k = std::clamp<int>(p[4], 1, 8);
    // The declared count sets the end, so the data may contain 00 bytes; with a count of 0 it is
    // empty.
    const std::string data(reinterpret_cast<const char *>(p + 7), size - 7);
    const std::string name = "ESC Z " + Num(v) + " " + Num(r) + " " + Num(p[4]);
    // v and r change their meaning with the symbol. A QR code takes them as version and level, and
    // Data Matrix uses k alone. PDF417 takes v as columns, held to 0..30, and r as level, with
    // anything above 8 passed on as -1, and raises a k of 1 to 2.
    if (symbol2d_ == 2) {
        PrintQr(v, r, k, data, off, name);
    } else if (symbol2d_ == 1) {
        PrintDataMatrix(k, data, off, name + " Data Matrix");
    } else {
        PrintPdf417(std::clamp(v, 0, 30), r <= 8 ? r : -1, 2, std::max(k, 2), data, off, name + " PDF417");
    }
}

}  // namespace velmora::sim
