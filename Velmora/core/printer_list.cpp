/*
 * Builds the list text by appending each kind of printer in turn to one string. Queues and ports
 * share a helper that checks each name before writing it, while USB paths are parsed into ids
 * first. With nothing listable the result is empty.
 */
#include "printer_list.h"

#include <cstdio>

#include "usbpath.h"

namespace velmora {

namespace {

constexpr int kLargestId = 0xFFFF;

void AddNamed(std::string &text, const char *kind, const std::vector<std::string> &names) {
    for (const std::string &name : names) {
        if (!IsListableName(name)) continue;
        text += kind;
        text += '\t';
        text += name;
        text += '\n';
    }
}

}  // namespace

bool IsListableName(const std::string &name) noexcept {
    if (name.empty()) return false;
    for (const char c : name) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test below as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return false;
    }
    return true;
}

std::string ComposePrinterList(const FoundPrinters &found) {
    std::string text;
    AddNamed(text, "queue", found.queues);
    for (std::size_t position = 0; position < found.usbPaths.size(); ++position) {
        const UsbIds ids = ParseUsbIds(found.usbPaths[position].c_str());
        // Skipping an entry does not renumber the rest: if path 0 is refused, path 1 is still
        // listed as 1.
        if (ids.vendor < 0 || ids.vendor > kLargestId || ids.product < 0 || ids.product > kLargestId) continue;
        // With a 20-digit position the line takes 35 characters and a terminator.
        char line[48];
        const int length = std::snprintf(line, sizeof line, "usb\t%zu\t%04X\t%04X\n", position, ids.vendor & kLargestId,
                                         ids.product & kLargestId);
        if (length > 0 && static_cast<std::size_t>(length) < sizeof line)
            text.append(line, static_cast<std::size_t>(length));
    }
    AddNamed(text, "serial", found.serialPorts);
    AddNamed(text, "parallel", found.parallelPorts);
    return text;
}

}  // namespace velmora
