// Receipt blocks (blocks.h).
#include "blocks.h"

#include "errors.h"
#include "escpos.h"

namespace velmora::blocks {

namespace {

namespace esc = velmora::escpos;
using receipt::Args;
using receipt::Intent;

// A command of the table whose arguments the style has checked already.
std::string Checked(const PrinterProfile &profile, Intent intent, const Args &args) {
    // A refused command becomes empty text, so the block is still built, just without that
    // command.
    return Command(profile, intent, args).value_or(std::string());
}

}  // namespace

std::optional<std::string> Command(const PrinterProfile &profile, receipt::Intent intent, const receipt::Args &args) {
    const receipt::Composed c = receipt::Compose(intent, profile, args);
    if (c.result != kDone) return std::nullopt;
    // The size is passed along because a command may hold zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char *>(c.data()), c.size());
}

bool Valid(const Style &style) {
    return style.width >= 1 && style.width <= layout::kMaxScale && style.height >= 1 &&
           style.height <= layout::kMaxScale;
}

std::string StyleOn(const PrinterProfile &profile, const Style &style) {
    std::string out;
    if (style.bold) out += Checked(profile, Intent::kCharacterFormat, {1, 0, 0});
    if (style.underline) out += Checked(profile, Intent::kUnderline, {1});
    // Either magnification alone is enough to send the command, and it carries both values.
    if (style.width != 1 || style.height != 1)
        out += Checked(profile, Intent::kCharacterSize, {style.width, style.height});
    return out;
}

// Tests the same conditions as StyleOn, in reverse order, so what was switched on is switched off
// and nothing else is sent. A new style member needs a line in both.
std::string StyleOff(const PrinterProfile &profile, const Style &style) {
    std::string out;
    if (style.width != 1 || style.height != 1) out += Checked(profile, Intent::kCharacterSize, {1, 1});
    if (style.underline) out += Checked(profile, Intent::kUnderline, {0});
    if (style.bold) out += Checked(profile, Intent::kCharacterFormat, {0, 0, 0});
    return out;
}

std::string AlignCommand(const PrinterProfile &profile, layout::Align align) {
    // The enumerator's number goes out as the command's argument, so the order of layout::Align
    // matters.
    return Checked(profile, Intent::kAlignment, {static_cast<int>(align)});
}

int LineCells(const PrinterProfile &profile, const Style &style) {
    if (!Valid(style)) return 0;
    return layout::LineCells(profile.paperDots, style.width);
}

std::string Lines(const PrinterProfile &profile, const Style &style, layout::Align align,
                  const std::vector<std::string> &lines) {
    std::string out = StyleOn(profile, style);
    if (align != layout::Align::kLeft) out += AlignCommand(profile, align);
    for (const std::string &line : lines) {
        out += line;
        out += '\n';
    }
    // Comes after the last line feed, so the printer is at the start of a line, where ESC a takes
    // effect.
    if (align != layout::Align::kLeft) out += AlignCommand(profile, layout::Align::kLeft);
    out += StyleOff(profile, style);
    return out;
}

std::optional<std::string> Rule(int paperDots, int thickness) {
    if (paperDots < layout::kMinPaperDots || paperDots > layout::kMaxPaperDots || thickness < 1 || thickness > 24)
        return std::nullopt;
    // Rounds up to whole bytes: 576 dots take 72 bytes, 577 take 73.
    const std::size_t rowBytes = static_cast<std::size_t>(paperDots + 7) / 8;
    const std::size_t rows = static_cast<std::size_t>(thickness) * 3;
    std::string out;
    const esc::Frame head = esc::RasterHead(rowBytes, rows);  // the picture command of both sets
    out.append(reinterpret_cast<const char *>(head.data()), head.size);
    std::string black(rowBytes, '\xFF');
    // Clears the bits past the paper's edge. The highest bit is the leftmost dot, so with 4 dots
    // over, 0xFF << 4 is 0xFF0 and the cast keeps 0xF0.
    if (paperDots % 8 != 0) black.back() = static_cast<char>(0xFF << (8 - paperDots % 8));
    const std::string white(rowBytes, '\0');
    // The middle third is black: for a thickness of 3, rows 0 to 2 are white, 3 to 5 black and 6
    // to 8 white. The bytes sent must equal rowBytes times rows as announced in the head, or the
    // printer would take what follows as picture data.
    for (std::size_t r = 0; r < rows; ++r)
        out += r >= static_cast<std::size_t>(thickness) && r < 2u * thickness ? black : white;
    return out;
}

}  // namespace velmora::blocks
