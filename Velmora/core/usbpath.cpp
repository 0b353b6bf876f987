/*
 * Turns a device path into a vendor and a product number, compares them with wanted ids, and
 * collects such paths in a fixed-size list. Parsing narrows views over the caller's text: the
 * field between the "#" signs, its parts around "&", then the digits behind each four-character
 * tag. No stage reports an error; a missing part becomes 0.
 */
#include "usbpath.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmora {

namespace {

// The value a character that is no hexadecimal digit or letter takes.
constexpr int kNotADigit = -1;

}  // namespace

int HexTextToInt(const char *text, std::size_t n) {
    std::uint32_t result = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - 48;
        else if (c >= 'A' && c <= 'F')
            digit = c - 55;
        else if (c >= 'a' && c <= 'z')
            digit = c - 87;
        else
            digit = kNotADigit;
        // The first character lands highest: "0483" is shifted by 12, 8, 4 and 0, giving 0x0483.
        // The mask keeps the shift below 32, as a wider shift of a 32-bit value is undefined; with
        // nine characters the first therefore overlaps the last.
        unsigned shift = static_cast<unsigned>(4 * (n - 1 - i)) & 31u;
        result |= static_cast<std::uint32_t>(digit) << shift;
    }
    return static_cast<int>(result);
}

int HexTextToInt(const char *text) { return HexTextToInt(text, std::strlen(text)); }

namespace {

std::string_view HardwareIdField(std::string_view path) {
    std::size_t first = path.find('#');
    if (first != std::string_view::npos) path.remove_prefix(first + 1);
    std::size_t next = path.find('#');
    if (next == std::string_view::npos) return {};
    return path.substr(0, next);
}

int ValueWithoutTag(std::string_view part) {
    if (part.size() <= 4) return 0;
    part.remove_prefix(4);
    return HexTextToInt(part.data(), part.size());
}

}  // namespace

UsbIds ParseUsbIds(const char *devicePath) {
    std::string_view field = HardwareIdField(devicePath);
    std::size_t amp = field.find('&');
    std::string_view vendor = amp == std::string_view::npos ? std::string_view{} : field.substr(0, amp);
    std::string_view product = amp == std::string_view::npos ? field : field.substr(amp + 1);
    product = product.substr(0, product.find('&'));  // an interface part ("&MI_00") is not the product
    return {ValueWithoutTag(vendor), ValueWithoutTag(product)};
}

bool DevicePathList::Add(const char *path, std::size_t length) {
    length = strnlen(path, length);
    // Strictly below the capacity: 259 characters still leave room for the NUL.
    if (Full() || length >= kUsbPathCapacity) return false;
    std::memcpy(paths[count], path, length);
    paths[count][length] = '\0';
    ++count;
    return true;
}

bool UsbPathMatches(const char *devicePath, int vendorId, int productId) {
    UsbIds ids = ParseUsbIds(devicePath);
    return ids.vendor == vendorId && ids.product == productId;
}

}  // namespace velmora
