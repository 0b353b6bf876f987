// ReadPrintState: input already waiting thrown away, the status request
// 1B 76, a fixed pause for the printer to answer, then a one-byte read that
// waits a bounded time, so a printer that never answers cannot hold the
// caller forever.
#include "boundary.h"
#include "escpos.h"
#include "handle.h"
#include "velmora.h"

namespace {

constexpr DWORD kAnswerPauseMs = 200;   // time the printer gets before the read
constexpr DWORD kReadTimeoutMs = 1000;  // how long the read then waits at most
constexpr int kDiscardRounds = 256;     // at most 128 KiB of stale input thrown away per call

// A serial port: the read runs under a total time-out of its own, and the
// port's time-outs are put back afterwards.  False when the handle is no
// serial port (`isSerial` false) or when no byte arrived in time.
bool ReadSerialByte(HANDLE port, std::uint8_t *byte, bool *isSerial) {
    COMMTIMEOUTS saved;
    *isSerial = GetCommTimeouts(port, &saved) != FALSE;
    if (!*isSerial) return false;
    COMMTIMEOUTS bounded = saved;
    bounded.ReadIntervalTimeout = 0;
    bounded.ReadTotalTimeoutMultiplier = 0;
    bounded.ReadTotalTimeoutConstant = kReadTimeoutMs;
    if (!SetCommTimeouts(port, &bounded)) return false;  // an unbounded read is not risked
    DWORD got = 0;
    const BOOL ok = ReadFile(port, byte, 1, &got, nullptr);
    SetCommTimeouts(port, &saved);
    return ok && got == 1;
}

// A socket: wait until it is readable, then take one byte.  A peer that
// closed the connection makes it readable with nothing to read: false.
bool ReadSocketByte(SOCKET s, std::uint8_t *byte) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(s, &readable);
    timeval timeout = {static_cast<long>(kReadTimeoutMs / 1000), static_cast<long>(kReadTimeoutMs % 1000) * 1000};
    if (select(0, &readable, nullptr, nullptr, &timeout) != 1) return false;
    return recv(s, reinterpret_cast<char *>(byte), 1, 0) == 1;
}

// One byte of answer from any kind of printer handle; true only when a
// byte was actually received.
bool ReadStatusByte(int printer, std::uint8_t *byte) {
    bool isSerial = false;
    const bool fromSerial = ReadSerialByte(velmora::win::ToHandle(printer), byte, &isSerial);
    if (isSerial) return fromSerial;
    if (velmora::win::IsSocket(printer)) return ReadSocketByte(velmora::win::ToSocket(printer), byte);
    DWORD got = 0;  // parallel, USB: the device's own read rules apply
    return ReadFile(velmora::win::ToHandle(printer), byte, 1, &got, nullptr) && got == 1;
}

// Throws away the input that is already waiting: a late or extra answer to
// an earlier request must not pass for the answer to this one.  Serial
// ports and sockets keep such input in a queue that can be emptied without
// waiting; a parallel port or USB printer has none that could be emptied
// without a read that may block, and a file behind a port name would lose
// its place.
void DiscardWaitingInput(int printer) {
    const HANDLE port = velmora::win::ToHandle(printer);
    COMMTIMEOUTS timeouts;
    if (GetCommTimeouts(port, &timeouts)) {
        PurgeComm(port, PURGE_RXCLEAR);
        return;
    }
    if (!velmora::win::IsSocket(printer)) return;
    const SOCKET s = velmora::win::ToSocket(printer);
    char scratch[512];
    for (int round = 0; round < kDiscardRounds; ++round) {
        u_long waiting = 0;
        if (ioctlsocket(s, FIONREAD, &waiting) != 0 || waiting == 0) return;
        const int want = waiting < sizeof scratch ? static_cast<int>(waiting) : static_cast<int>(sizeof scratch);
        if (recv(s, scratch, want, 0) <= 0) return;  // what is waiting is there: this does not block
    }
}

}  // namespace

extern "C" int VELMORA_CALL ReadPrintState(int printer, unsigned char *status) {
    return velmora::GuardFlag([&] {
        if (status == nullptr) return 0;
        if (printer >= 0) DiscardWaitingInput(printer);
        const velmora::escpos::Frame request = velmora::escpos::ReadStatusRequest();
        const int written = velmora::win::WritePath(printer, request.data(), request.size);
        Sleep(kAnswerPauseMs);
        // Negative values are never handles (some are pseudo-handles of the
        // process or thread), so they never reach a read.
        if (written == 0 || printer < 0) return 0;
        std::uint8_t byte = 0;
        if (!ReadStatusByte(printer, &byte)) return 0;
        *status = byte;  // the caller's byte changes only when an answer came
        return 1;
    });
}
