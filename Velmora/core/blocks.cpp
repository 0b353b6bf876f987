// Receipt blocks (blocks.h).
#include "blocks.h"

#include "escpos.h"

namespace velmora::blocks {

namespace {

namespace esc = velmora::escpos;

void Append(std::string &out, const esc::Frame &frame) {
    out.append(reinterpret_cast<const char *>(frame.data()), frame.size);
}

void Append(std::string &out, const esc::CheckedFrame &frame) {
    if (frame) Append(out, *frame);
}

}  // namespace

bool Valid(const Style &style) {
    return style.width >= 1 && style.width <= layout::kMaxScale && style.height >= 1 &&
           style.height <= layout::kMaxScale;
}

std::string StyleOn(CommandSet /*set*/, const Style &style) {
    std::string out;
    if (style.bold) Append(out, esc::SetCharacterFormat(1, 0, 0));
    if (style.underline) Append(out, esc::SetUnderline(1));
    if (style.width != 1 || style.height != 1) Append(out, esc::Setmagnification(style.width, style.height));
    return out;
}

std::string StyleOff(CommandSet /*set*/, const Style &style) {
    std::string out;
    if (style.width != 1 || style.height != 1) Append(out, esc::Setmagnification(1, 1));
    if (style.underline) Append(out, esc::SetUnderline(0));
    if (style.bold) Append(out, esc::SetCharacterFormat(0, 0, 0));
    return out;
}

std::string AlignCommand(layout::Align align) {
    std::string out;
    Append(out, esc::SetAlignment(static_cast<int>(align)));
    return out;
}

int LineCells(const PrinterProfile &profile, const Style &style) {
    if (!Valid(style)) return 0;
    return layout::LineCells(profile.paperDots, style.width);
}

std::string Lines(CommandSet set, const Style &style, layout::Align align, const std::vector<std::string> &lines) {
    std::string out = StyleOn(set, style);
    if (align != layout::Align::kLeft) out += AlignCommand(align);
    for (const std::string &line : lines) {
        out += line;
        out += '\n';
    }
    if (align != layout::Align::kLeft) out += AlignCommand(layout::Align::kLeft);
    out += StyleOff(set, style);
    return out;
}

std::optional<std::string> Rule(int paperDots, int thickness) {
    if (paperDots < layout::kMinPaperDots || paperDots > layout::kMaxPaperDots || thickness < 1 || thickness > 24)
        return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(paperDots + 7) / 8;
    const std::size_t rows = static_cast<std::size_t>(thickness) * 3;
    std::string out;
    Append(out, esc::RasterHead(rowBytes, rows));
    std::string black(rowBytes, '\xFF');
    if (paperDots % 8 != 0) black.back() = static_cast<char>(0xFF << (8 - paperDots % 8));
    const std::string white(rowBytes, '\0');
    for (std::size_t r = 0; r < rows; ++r)
        out += r >= static_cast<std::size_t>(thickness) && r < 2u * thickness ? black : white;
    return out;
}

}  // namespace velmora::blocks
