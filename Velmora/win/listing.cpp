// What the printer list finds on Windows: the print queues of the spooler
// (local ones and connections to shared ones) and the COM and LPT ports
// the system names, COM1..COM255 and LPT1..LPT255 (the names the opens take).
#include <string>
#include <vector>

#include "spooler.h"
#include "transport.h"

namespace {

// A listing that grows between the call that sizes it and the call that
// fills it is asked again, a few times at most.
constexpr int kListingTries = 4;
// The highest port number a port name can carry (as ParsePortName takes them).
constexpr int kLastPortNumber = 255;

// Whether the device path of a port name leads to something, asked
// without opening the device.  A port is a DOS device name of the system;
// Wine also links ports by its own rules (dosdevices) that no DOS device
// name shows, only a path to the name: its attributes, or a refusal only
// an existing device gives (in use, access denied, or the invalid
// parameter Wine answers for a character device).  "Not there" is any
// other answer.  On Windows this is asked only for a name the system does
// not have, which no driver sees.
bool NameLeadsSomewhere(const std::string &name) {
    if (GetFileAttributesA(("\\\\.\\" + name).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_INVALID_PARAMETER;
}

}  // namespace

namespace velmora::transport {

int ListQueues(std::vector<std::string> &names) {
    names.clear();
    const win::Spooler spooler;
    if (!spooler.Loaded()) return 0;

    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buffer;
    DWORD needed = 0, count = 0;
    for (int tries = 0; tries < kListingTries; ++tries) {
        if (spooler.EnumPrinters(flags, nullptr, 4, buffer.empty() ? nullptr : buffer.data(),
                                 static_cast<DWORD>(buffer.size()), &needed, &count)) {
            const auto *info = reinterpret_cast<const PRINTER_INFO_4A *>(buffer.data());
            for (DWORD i = 0; i < count; ++i)
                if (info[i].pPrinterName != nullptr) names.emplace_back(info[i].pPrinterName);
            return 1;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return 0;
        buffer.assign(needed, 0);
    }
    return 0;
}

int ListPorts(PortKind kind, std::vector<std::string> &names) {
    names.clear();
    const char *prefix = kind == PortKind::Serial ? "COM" : "LPT";
    char target[1024];
    for (int n = 1; n <= kLastPortNumber; ++n) {
        const std::string name = prefix + std::to_string(n);
        if (QueryDosDeviceA(name.c_str(), target, sizeof target) != 0 || NameLeadsSomewhere(name))
            names.push_back(name);
    }
    return 1;
}

}  // namespace velmora::transport
