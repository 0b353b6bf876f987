// The status exports.  ReadPrintState: input already waiting thrown away,
// the status request (1B 76 in the own command set), a fixed pause for the printer to answer, then a
// one-byte read that waits a bounded time, so a printer that never answers
// cannot hold the caller forever.  The real-time requests (receipt and
// label) are answered at once, so they read without the pause.
#include <cstdint>
#include <string_view>

#include "boundary.h"
#include "escpos.h"
#include "handles.h"
#include "receipt_sets.h"
#include "transport.h"
#include "tspl.h"
#include "velmora.h"

namespace {

constexpr int kAnswerPauseMs = 200;   // time the printer gets before the read
constexpr int kReadTimeoutMs = 1000;  // how long the read then waits at most

namespace transport = velmora::transport;

// Stale input thrown away, the request in one write, then one byte read
// within kReadTimeoutMs: 1 with the byte, 0 when none came in time, or the
// write's or the read's failure.
int AskOneByte(int printer, const void *request, std::size_t size, std::uint8_t &answer) {
    if (printer >= 0) transport::DiscardInput(printer);
    const int sent = transport::Write(printer, request, size);
    if (sent != velmora::kDone) return sent;
    const int got = transport::Read(printer, &answer, 1, kReadTimeoutMs);
    return got < 0 ? got : got == 1 ? velmora::kDone : 0;
}

}  // namespace

extern "C" int VELMORA_CALL ReadPrintState(int printer, unsigned char *status) {
    return velmora::GuardFlag([&] {
        if (status == nullptr) return 0;
        // A late or extra answer to an earlier request must not pass for the
        // answer to this one.
        if (printer >= 0) transport::DiscardInput(printer);
        // The request of the handle's command set (1B 76, or GS r 1 in the
        // common set, whose answer has the same paper bits).
        const velmora::receipt::Composed request = velmora::receipt::Compose(velmora::receipt::Intent::kStatusRequest,
                                                                             transport::StateOf(printer).profile, {});
        // The answer is read whatever the write gave (a negative handle
        // aside, below), and the pause is kept either way.
        transport::Write(printer, request.data(), request.size());
        transport::Pause(kAnswerPauseMs);
        // Negative values are never handles, so they never reach a read.
        if (printer < 0) return 0;
        std::uint8_t byte = 0;
        if (transport::Read(printer, &byte, 1, kReadTimeoutMs) != 1) return 0;
        *status = byte;  // the caller's byte changes only when an answer came
        return 1;
    });
}

extern "C" int VELMORA_CALL uniReadRealTimeStatus(int printer, int request, unsigned char *status,
                                                  unsigned int *flags) {
    return velmora::GuardCode([&]() -> int {
        const velmora::escpos::CheckedFrame frame = velmora::escpos::RealTimeStatusRequest(request);
        if (!frame || status == nullptr) return velmora::kBadArgument;
        std::uint8_t byte = 0;
        const int result = AskOneByte(printer, frame->data(), frame->size, byte);
        if (result != velmora::kDone) return result;
        // Anything else (a late answer to some other command, line noise)
        // is no status, and is not reported as one.
        if (!velmora::escpos::IsRealTimeStatus(byte)) return 0;
        *status = byte;
        if (flags != nullptr) *flags = velmora::escpos::DecodeRealTimeStatus(request, byte);
        return velmora::kDone;
    });
}

extern "C" int VELMORA_CALL TSPL_ReadStatus(int printer, unsigned char *status, unsigned int *flags) {
    return velmora::GuardCode([&]() -> int {
        if (status == nullptr) return velmora::kBadArgument;
        constexpr std::string_view query = velmora::tspl::kStatusQuery;
        std::uint8_t byte = 0;
        const int result = AskOneByte(printer, query.data(), query.size(), byte);
        if (result != velmora::kDone) return result;
        *status = byte;
        if (flags != nullptr) *flags = velmora::tspl::DecodeStatus(byte);
        return velmora::kDone;
    });
}
