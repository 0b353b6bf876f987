// ESC/POS receipt command frames.
#include "escpos.h"

#include "velmora.h"

#include <cstring>
#include <initializer_list>

namespace velmora::escpos {

namespace {

// Appends the listed bytes to a zero-filled frame, using size as both write index and running
// count. There is no bounds test, so a list must not exceed Frame::kCapacity (24); the longest one
// passed here has 8 bytes.
Frame Make(std::initializer_list<std::uint8_t> bytes) {
    Frame f;
    for (std::uint8_t b : bytes) f.bytes[f.size++] = b;
    return f;
}

// Two command bytes and one parameter byte.
Frame Make3(std::uint8_t c0, std::uint8_t c1, std::uint8_t n) { return Make({c0, c1, n}); }

// Low and High split a value into the low-byte-first pairs the frames use. Going through unsigned
// makes a negative value give its two's complement bytes: 383 (017F) splits into 7F and 01, -2
// into FE and FF.
std::uint8_t Low(int value) { return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu); }
std::uint8_t High(int value) { return static_cast<std::uint8_t>((static_cast<unsigned>(value) >> 8) & 0xFFu); }

// One unsigned comparison also rejects negatives, because -1 converts to the largest unsigned
// value and so lies above any `high` used here.
bool InRange(int value, unsigned low, unsigned high) {
    unsigned v = static_cast<unsigned>(value);
    return v >= low && v <= high;
}

// A three-byte frame whose parameter must lie in low..high (unsigned test).
CheckedFrame Ranged(std::uint8_t c0, std::uint8_t c1, int n, unsigned low, unsigned high) {
    // The full int is tested before Low cuts it to a byte; otherwise 256 would turn into 00 and
    // pass a range such as 0..3.
    if (!InRange(n, low, high)) return std::nullopt;
    return Make3(c0, c1, Low(n));
}

}  // namespace

Frame PrintWithLF() { return Make({0x0A}); }
Frame PrintWithCR() { return Make({0x0D}); }
Frame MovetoHT() { return Make({0x09}); }

CheckedFrame PrintWithFeed(int n) {
    // So -1 is sent as FF, while 256 is refused.
    if (n > 255) return std::nullopt;  // signed: a negative n passes as its low byte
    return Make3(0x1B, 0x4A, Low(n));
}

Frame PrintReverse(int on) { return Make3(0x1B, 0x63, FlagByte(on)); }
Frame SetOverline(int on) { return Make3(0x1B, 0x2D, FlagByte(on)); }
Frame SetUnderline(int on) { return Make3(0x1B, 0x2E, FlagByte(on)); }
Frame SetHighlight(int on) { return Make3(0x1D, 0x42, FlagByte(on)); }
Frame SetSuperscriptSubscript(int on) { return Make3(0x1C, 0x72, FlagByte(on)); }
CheckedFrame SetRevolve(int rotation) { return Ranged(0x1C, 0x49, rotation, 0, 3); }

Frame SetHT(const std::uint8_t *positions, std::size_t maxPositions) {
    static_assert(kTabFrameSize <= Frame::kCapacity);
    // With 24 bytes in the frame this leaves room for 21 positions. Clamping to it keeps index 2 +
    // count at 23 or below, so a terminator always fits.
    constexpr std::size_t kRoom = kTabFrameSize - 3;  // command bytes and terminator
    if (maxPositions > kRoom) maxPositions = kRoom;
    Frame f;  // zero-filled
    f.bytes[0] = 0x1B;
    f.bytes[1] = 0x44;
    std::size_t count = 0;
    // The count is compared before the byte is read, so nothing past maxPositions is touched.
    // Positions 8, 16, 0 give 1B 44 08 10 00 and then 19 more zeros; a null list leaves count at
    // 0.
    if (positions != nullptr)
        while (count < maxPositions && positions[count] != 0) {
            f.bytes[2 + count] = positions[count];
            ++count;
        }
    // bytes[2 + count] is already the terminating 00.
    f.size = kTabFrameSize;
    return f;
}

CheckedFrame SetAbsolutePos(int position, int lastPosition) {
    // A negative lastPosition has to be refused first: cast to unsigned it would become a huge
    // limit that lets nearly every position through.
    if (lastPosition < 0 || !InRange(position, 0, static_cast<unsigned>(lastPosition))) return std::nullopt;
    return Make({0x1B, 0x24, Low(position), High(position)});
}
CheckedFrame SetLeftIndent(int indent) { return Ranged(0x1B, 0x6C, indent, 0, 32); }
CheckedFrame SetRightIndent(int indent) { return Ranged(0x1B, 0x51, indent, 0, 32); }
CheckedFrame SetLineSpace(int spacing) { return Ranged(0x1B, 0x31, spacing, 0, 255); }
CheckedFrame SetFontSpace(int spacing) { return Ranged(0x1B, 0x20, spacing, 0, 255); }
CheckedFrame SetAlignment(int alignment) { return Ranged(0x1B, 0x61, alignment, 0, 2); }

CheckedFrame SetHmagnification(int factor) { return Ranged(0x1B, 0x55, factor, 0, 8); }
CheckedFrame SetVmagnification(int factor) { return Ranged(0x1B, 0x56, factor, 0, 8); }
CheckedFrame Setmagnification(int first, int second) {
    if (!InRange(first, 0, 8) || !InRange(second, 0, 8)) return std::nullopt;
    return Make({0x1B, 0x58, Low(first), Low(second)});
}

Frame SetCharacterFormat(int emphasized, int doubleHeight, int doubleWidth) {
    // Each flag is reduced by FlagByte before its bit is chosen, so 256 counts as off here too.
    // Emphasized plus double width gives 08 | 20 = 28.
    std::uint8_t n = static_cast<std::uint8_t>((FlagByte(emphasized) ? 0x08 : 0) | (FlagByte(doubleHeight) ? 0x10 : 0) |
                                               (FlagByte(doubleWidth) ? 0x20 : 0));
    return Make3(0x1B, 0x21, n);
}

CheckedFrame SetBarCodeHeight(int height) { return Ranged(0x1D, 0x68, height, 1, 127); }
CheckedFrame SetBarCodeWidth(int width) { return Ranged(0x1D, 0x77, width, 1, 4); }
CheckedFrame SetBarCodeText(int position) { return Ranged(0x1D, 0x48, position, 0, 2); }
CheckedFrame SetQRcodeMagnification(int moduleSize) { return Ranged(0x1D, 0x57, moduleSize, 1, 8); }

CheckedBytes PrintBarCode(int counted, int symbology, int length, const char *data) {
    if (data == nullptr) return std::nullopt;
    // The data must end in 00 even in the counted form, since its length is measured here and
    // `length` is only checked against it.
    const std::size_t n = std::strlen(data);
    const bool isCounted = FlagByte(counted) != 0;
    // The tests below use the byte that is sent, not the int: symbology 321 (0x141) becomes 65 and
    // is treated as a counted one.
    const std::uint8_t m = Low(symbology);
    if (isCounted) {
        if (m <= kLastUncountedSymbology) return std::nullopt;
        // Bounding n first keeps the cast to int exact. A negative length can match no n.
        if (n > kMaxCountedBarCode || length != static_cast<int>(n)) return std::nullopt;
    } else {
        if (m >= kFirstCountedSymbology && m <= kLastCountedSymbology) return std::nullopt;
        // One unprintable byte refuses the whole command; nothing is dropped or replaced. Empty
        // data passes and gives 1D 6B m 00.
        for (std::size_t i = 0; i < n; ++i) {
            const auto byte = static_cast<unsigned char>(data[i]);
            if (byte < 0x20 || byte > 0x7E) return std::nullopt;
        }
    }
    std::vector<std::uint8_t> out;
    // Three head bytes plus either the count or the closing 00, so the vector allocates once. A
    // failed allocation leaves as an exception, not as nullopt.
    out.reserve(n + 4);
    out.insert(out.end(), {0x1D, 0x6B, m});
    if (isCounted) out.push_back(Low(length));
    out.insert(out.end(), data, data + n);
    if (!isCounted) out.push_back(0x00);
    return out;
}

CheckedBytes PrintQRcode(int counted, int p, int q, int length, const char *data) {
    if (data == nullptr) return std::nullopt;
    const std::size_t n = std::strlen(data);
    const bool isCounted = FlagByte(counted) != 0;
    // Only the counted form looks at `length`; the uncounted one ignores it.
    if (isCounted && (n > kMaxCountedQRcode || length != static_cast<int>(n))) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(n + (isCounted ? 7 : 6));
    out.insert(out.end(), {0x1D, 0x6B, static_cast<std::uint8_t>(isCounted ? 0x61 : 0x20), Low(p), Low(q)});
    // The count goes low byte first: 300 bytes of data (012C) are announced as 2C 01.
    if (isCounted) out.insert(out.end(), {Low(length), High(length)});
    out.insert(out.end(), data, data + n);
    if (!isCounted) out.push_back(0x00);
    return out;
}

Frame ReadStatusRequest() { return Make({0x1B, 0x76}); }
Frame RasterHead(std::size_t rowBytes, std::size_t rows) {
    // Sizes are cut to 16 bits without a test. For 48 bytes by 300 rows the last four bytes are 30
    // 00 2C 01.
    return Make({0x1D, 0x76, 0x30, 0x00, static_cast<std::uint8_t>(rowBytes), static_cast<std::uint8_t>(rowBytes >> 8),
                 static_cast<std::uint8_t>(rows), static_cast<std::uint8_t>(rows >> 8)});
}
Frame FactoryReset() { return Make({0x1B, 0x40}); }
Frame NextLabel() { return Make({0x1B, 0x69}); }
Frame LabelBackFeed(int distance) { return Make({0x12, 0x21, Low(distance), High(distance)}); }

CheckedFrame CutPaper(int partial, int feed) {
    if (partial != 0 && partial != 1) return std::nullopt;
    if (feed < 0 || feed > 0xFF) return std::nullopt;
    // A zero feed takes the shorter form, which has no feed byte; any other feed selects the
    // four-byte form, so partial 1 with feed 10 gives 1D 56 42 0A.
    if (feed == 0) return Make3(0x1D, 0x56, Low(partial));
    return Make({0x1D, 0x56, Low(0x41 + partial), Low(feed)});
}

CheckedFrame OpenCashDrawer(int connector, int onTime, int offTime) {
    if (connector != 0 && connector != 1) return std::nullopt;
    // The on time starts at 1, so a pulse of no length is refused, while an off time of 0 is
    // accepted.
    if (!InRange(onTime, 1, 0xFF) || !InRange(offTime, 0, 0xFF)) return std::nullopt;
    return Make({0x1B, 0x70, Low(connector), Low(onTime), Low(offTime)});
}

CheckedFrame RealTimeStatusRequest(int n) { return Ranged(0x10, 0x04, n, kFirstRealTimeStatus, kLastRealTimeStatus); }

// The same bit means different things for different requests, so n must be the number the answer
// belongs to. The byte's shape is not tested here; IsRealTimeStatus does that. For n = 2, byte 36
// has bits 2 and 5 set and yields COVER_OPEN | PAPER_OUT.
unsigned DecodeRealTimeStatus(int n, std::uint8_t byte) {
    const auto bit = [byte](int b, unsigned flag) { return (byte >> b & 1) != 0 ? flag : 0u; };
    switch (n) {
    case 1:
        return bit(2, VELMORA_STATUS_DRAWER_OPEN) | bit(3, VELMORA_STATUS_OFFLINE) |
               bit(5, VELMORA_STATUS_WAITING_ONLINE) | bit(6, VELMORA_STATUS_FEED_BUTTON);
    case 2:
        return bit(2, VELMORA_STATUS_COVER_OPEN) | bit(3, VELMORA_STATUS_PAPER_FEEDING) |
               bit(5, VELMORA_STATUS_PAPER_OUT) | bit(6, VELMORA_STATUS_ERROR);
    case 3:
        return bit(2, VELMORA_STATUS_CUTTER_ERROR) | bit(3, VELMORA_STATUS_UNRECOVERABLE_ERROR) |
               bit(5, VELMORA_STATUS_RECOVERABLE_ERROR);
    case 4:
        // Either bit of a pair is enough to raise its flag, hence the masks 0C and 60 instead of
        // single-bit tests.
        return ((byte & 0x0C) != 0 ? VELMORA_STATUS_PAPER_NEAR_END : 0u) |
               ((byte & 0x60) != 0 ? VELMORA_STATUS_PAPER_OUT : 0u);
    // This 0 looks the same as a valid answer with no flag set, so the result alone does not
    // reveal a wrong n.
    default: return 0;
    }
}

}  // namespace velmora::escpos
