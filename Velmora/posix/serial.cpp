// Serial ports: raw mode, the exact rate, the frame and flow control.
//
// Line settings mean what they mean on Windows: the rate is applied exactly
// (any rate the driver takes, standard or not), 5 to 8 data bits, parity
// none/even/odd/mark/space, 1 or 2 stop bits, flow control none, XON/XOFF
// or RTS/CTS.  DTR/DSR flow control has no counterpart in the Linux
// terminal interface (no driver holds output on DSR), so it is refused
// there (VELMORA_ERR_SERIAL_SETUP); systems whose terminal interface has
// DSR output flow control (CDSR_OFLOW) get it.  Every setting is read back
// after it is applied: a driver that quietly keeps another value (a rate
// it rounds, a frame it cannot send) has refused it.
//
// Like the Windows builds the port stays open with DTR and RTS raised, the
// modem lines otherwise ignored (CLOCAL), and its settings are not restored
// on close.
#include <sys/ioctl.h>
#include <unistd.h>

#if defined(__linux__)
#include <asm/termbits.h>  // termios2: any rate (BOTHER); not to be mixed with <termios.h>
#else
#include <termios.h>
#endif

#include <cerrno>

#include "device.h"
#include "velmora.h"

namespace velmora::posix {

namespace {

using Settings = transport::SerialSettings;

#if defined(__linux__)
using LineState = struct termios2;
constexpr tcflag_t kMarkSpace = CMSPAR;
#else
using LineState = struct termios;
#if defined(CMSPAR)
constexpr tcflag_t kMarkSpace = CMSPAR;
#else
constexpr tcflag_t kMarkSpace = 0;  // no mark or space parity here
#endif
#endif

#if defined(CDSR_OFLOW) && defined(CDTR_IFLOW)
constexpr tcflag_t kDtrDsrFlow = CDSR_OFLOW | CDTR_IFLOW;
#else
constexpr tcflag_t kDtrDsrFlow = 0;  // no DTR/DSR flow control here
#endif

bool ReadState(int fd, LineState &state) {
#if defined(__linux__)
    return ioctl(fd, TCGETS2, &state) == 0;
#else
    return tcgetattr(fd, &state) == 0;
#endif
}

bool WriteState(int fd, const LineState &state) {
    int rc;
#if defined(__linux__)
    do rc = ioctl(fd, TCSETS2, &state);
#else
    do rc = tcsetattr(fd, TCSANOW, &state);
#endif
    while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The control-mode bits the settings decide, and their wanted values.
constexpr tcflag_t kFrameBits = CSIZE | PARENB | PARODD | kMarkSpace | CSTOPB | CRTSCTS | kDtrDsrFlow;

bool FrameBits(const Settings &s, tcflag_t &bits) {
    switch (s.dataBits) {
    case 5: bits = CS5; break;
    case 6: bits = CS6; break;
    case 7: bits = CS7; break;
    case 8: bits = CS8; break;
    default: return false;
    }
    switch (s.parity) {
    case 'N': break;
    case 'E': bits |= PARENB; break;
    case 'O': bits |= PARENB | PARODD; break;
    case 'M':
        if (kMarkSpace == 0) return false;
        bits |= PARENB | kMarkSpace | PARODD;
        break;
    case 'S':
        if (kMarkSpace == 0) return false;
        bits |= PARENB | kMarkSpace;
        break;
    default: return false;
    }
    if (s.stopBits == 2)
        bits |= CSTOPB;
    else if (s.stopBits != 1)
        return false;
    switch (s.flow) {
    case Settings::Flow::None:
    case Settings::Flow::XonXoff: break;
    case Settings::Flow::RtsCts: bits |= CRTSCTS; break;
    case Settings::Flow::DtrDsr:
        if (kDtrDsrFlow == 0) return false;
        bits |= kDtrDsrFlow;
        break;
    default: return false;
    }
    return true;
}

#if defined(__linux__)
// The rates with a code of their own.  They are set by their code, so
// programs that read the settings with the classic interface see the rate;
// any other rate is set by number (BOTHER).
struct RateCode {
    int rate;
    tcflag_t code;
};
constexpr RateCode kRateCodes[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};
#endif

void SetRate(LineState &state, int rate) {
#if defined(__linux__)
    tcflag_t code = BOTHER;
    for (const RateCode &r : kRateCodes)
        if (r.rate == rate) code = r.code;
    state.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    state.c_cflag |= code | (code << IBSHIFT);
    state.c_ispeed = static_cast<speed_t>(rate);
    state.c_ospeed = static_cast<speed_t>(rate);
#else
    cfsetispeed(&state, static_cast<speed_t>(rate));
    cfsetospeed(&state, static_cast<speed_t>(rate));
#endif
}

bool RateIs(const LineState &state, int rate) {
    const speed_t want = static_cast<speed_t>(rate);
#if defined(__linux__)
    return state.c_ospeed == want && state.c_ispeed == want;
#else
    return cfgetospeed(&state) == want && cfgetispeed(&state) == want;
#endif
}

// The input, output and local modes of raw mode with the chosen software
// flow control; everything else of those three is left as it was.
constexpr tcflag_t kInputBits =
    IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK;
constexpr tcflag_t kLocalBits = ECHO | ECHONL | ICANON | ISIG | IEXTEN;

}  // namespace

bool ApplyLineSettings(int fd, const Settings &s) {
    tcflag_t frame = 0;
    if (s.rate <= 0 || !FrameBits(s, frame)) return false;
    LineState state{};
    if (!ReadState(fd, state)) return false;

    const tcflag_t input = s.flow == Settings::Flow::XonXoff ? (IXON | IXOFF) : 0;
    state.c_iflag = (state.c_iflag & ~kInputBits) | input;
    state.c_oflag &= ~OPOST;
    state.c_lflag &= ~kLocalBits;
    state.c_cflag = (state.c_cflag & ~kFrameBits) | frame | CREAD | CLOCAL;
    state.c_cc[VMIN] = 1;
    state.c_cc[VTIME] = 0;
    state.c_cc[VSTART] = 0x11;
    state.c_cc[VSTOP] = 0x13;
    SetRate(state, s.rate);
    if (!WriteState(fd, state)) return false;

    LineState applied{};
    return ReadState(fd, applied) && RateIs(applied, s.rate) && (applied.c_cflag & kFrameBits) == frame &&
           (applied.c_iflag & kInputBits) == input && (applied.c_oflag & OPOST) == 0 &&
           (applied.c_lflag & kLocalBits) == 0;
}

int OpenSerial(const char *path, const Settings &settings) {
    const int fd = OpenDeviceNode(path, NodeUse::Serial);
    if (fd < 0) return fd;
    // Held by this open alone, also against programs that take no lock
    // (a privileged one may still open it).
    if (!IsTerminal(fd) || ioctl(fd, TIOCEXCL) != 0 || !ApplyLineSettings(fd, settings)) {
        transport::Close(fd);
        return VELMORA_ERR_SERIAL_SETUP;
    }
    return fd;
}

}  // namespace velmora::posix
