// What the printer list finds on Windows: the print queues of the spooler
// (local ones and connections to shared ones) and the COM and LPT ports
// that the system's DOS device names include.
#include "handle.h"  // windows.h first: winspool.h builds on it

#include <winspool.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "ports.h"
#include "transport.h"

namespace {

// A listing that grows between the call that sizes it and the call that
// fills it is asked again, a few times at most.
constexpr int kListingTries = 4;
// The largest DOS device list read (the names of every device of the
// system: a few KB in practice).
constexpr DWORD kLargestDeviceList = 16u << 20;

}  // namespace

namespace velmora::transport {

int ListQueues(std::vector<std::string> &names) {
    names.clear();
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buffer;
    DWORD needed = 0, count = 0;
    for (int tries = 0; tries < kListingTries; ++tries) {
        if (EnumPrintersA(flags, nullptr, 4, buffer.empty() ? nullptr : buffer.data(),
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
    std::vector<char> devices(64u << 10);
    DWORD length = 0;
    for (;;) {
        length = QueryDosDeviceA(nullptr, devices.data(), static_cast<DWORD>(devices.size()));
        if (length != 0) break;
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || devices.size() >= kLargestDeviceList) return 0;
        devices.assign(devices.size() * 2, 0);
    }
    // NUL-separated names, the last one followed by a second NUL.
    std::vector<int> numbers;
    for (std::size_t at = 0; at < length && devices[at] != '\0';) {
        const char *name = devices.data() + at;
        const std::size_t size = strnlen(name, length - at);
        if (at + size >= length) break;  // no NUL inside the list: not a name
        if (const std::optional<PortName> port = ParsePortName(name, prefix)) numbers.push_back(port->number);
        at += size + 1;
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (int n : numbers) names.push_back(prefix + std::to_string(n));
    return 1;
}

}  // namespace velmora::transport
