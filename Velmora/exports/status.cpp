// ReadPrintState: input already waiting thrown away, the status request
// 1B 76, a fixed pause for the printer to answer, then a one-byte read that
// waits a bounded time, so a printer that never answers cannot hold the
// caller forever.
#include <cstdint>

#include "boundary.h"
#include "escpos.h"
#include "transport.h"
#include "velmora.h"

namespace {

constexpr int kAnswerPauseMs = 200;   // time the printer gets before the read
constexpr int kReadTimeoutMs = 1000;  // how long the read then waits at most

}  // namespace

namespace transport = velmora::transport;

extern "C" int VELMORA_CALL ReadPrintState(int printer, unsigned char *status) {
    return velmora::GuardFlag([&] {
        if (status == nullptr) return 0;
        // A late or extra answer to an earlier request must not pass for the
        // answer to this one.
        if (printer >= 0) transport::DiscardInput(printer);
        const velmora::escpos::Frame request = velmora::escpos::ReadStatusRequest();
        // The answer is read whatever the write gave (a negative handle
        // aside, below), and the pause is kept either way.
        transport::Write(printer, request.data(), request.size);
        transport::Pause(kAnswerPauseMs);
        // Negative values are never handles, so they never reach a read.
        if (printer < 0) return 0;
        std::uint8_t byte = 0;
        if (transport::Read(printer, &byte, 1, kReadTimeoutMs) != 1) return 0;
        *status = byte;  // the caller's byte changes only when an answer came
        return 1;
    });
}
