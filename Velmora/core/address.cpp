/*
 * Turns printer address text into an Address, writes an Address back as text, and rewrites a
 * tab-separated printer list as addresses. Parse refuses control characters, splits at the first
 * colon and hands the rest to the reader for that kind, which fills a fresh Address and returns
 * through Done, or through Fail with a message. Format writes the same words and digits those
 * readers accept, so a change to one side of the grammar needs the matching change on the other.
 * FromPrinterList joins its addresses from the list's own fields without calling Parse or Format.
 * No state is kept between calls.
 */
#include "address.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace velmora::address {

namespace {

constexpr char kKinds[] = "usb:, com:, lpt:, tcp: or queue:";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal takes its length from a alone and would read
// past a shorter b.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

bool HasControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20; the
        // cast lets UTF-8 names through.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

// Decimal digits without a leading zero ("0" itself is fine), low..high.
bool ReadDecimal(std::string_view text, long long low, long long high, int *out) {
    // Ten digits are enough for 2147483647, and even 9999999999 fits a long long, so the sum below
    // cannot overflow before the range is checked.
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0')) return false;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Callers pass a high of at most 0x7FFFFFFF, which keeps the narrowing to int exact. On
    // refusal *out keeps its old value.
    if (value < low || value > high) return false;
    *out = static_cast<int>(value);
    return true;
}

// One to four hexadecimal digits, any case.
bool ReadHex16(std::string_view text, int *out) {
    // Four digits at most keep the result within 0..0xFFFF. Leading zeros are welcome here, unlike
    // in ReadDecimal: "0483" runs 0, 4, 72, 1155.
    if (text.empty() || text.size() > 4) return false;
    int value = 0;
    for (char c : text) {
        const char l = Lower(c);
        int digit;
        if (l >= '0' && l <= '9') {
            digit = l - '0';
        } else if (l >= 'a' && l <= 'f') {
            digit = l - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + digit;
    }
    *out = value;
    return true;
}

Parsed Fail(std::string message) {
    Parsed parsed;
    parsed.error = std::move(message);
    return parsed;
}

Parsed Done(Address address) {
    Parsed parsed;
    parsed.ok = true;
    parsed.address = std::move(address);
    return parsed;
}

// The colon decides the form: without one the rest is a decimal list position, with one it is a
// pair of hexadecimal ids. So usb:10 is position 10, while usb:10:1 has vendor id 16.
Parsed ParseUsb(std::string_view rest) {
    Address a;
    a.kind = Kind::kUsb;
    if (rest.empty()) return Done(a);
    const auto colon = rest.find(':');
    if (colon == std::string_view::npos) {
        if (!ReadDecimal(rest, 0, 0x7FFFFFFF, &a.position))
            return Fail(
                "usb: takes nothing (the first USB printer), a position (usb:0) or the vendor and "
                "product ids in hexadecimal (usb:0483:5720), not \"" +
                std::string(rest) + "\"");
        a.usbBy = UsbBy::kPosition;
        return Done(a);
    }
    // Only the first colon splits, so a third part as in 1:2:3 leaves "2:3" for the product id,
    // which is refused because a colon is no digit.
    if (!ReadHex16(rest.substr(0, colon), &a.vendorId) || !ReadHex16(rest.substr(colon + 1), &a.productId))
        return Fail("usb: ids are two hexadecimal numbers of 1 to 4 digits, vendor:product (usb:0483:5720), not \"" +
                    std::string(rest) + "\"");
    a.usbBy = UsbBy::kIds;
    return Done(a);
}

// One row for each serial setting: the key as written before the equals sign, the reader that
// checks the value and stores it in the Address, and the wording ParseCom puts after "takes" when
// the reader refuses.
struct Setting {
    const char *key;
    bool (*read)(std::string_view value, Address &a);
    const char *accepted;
};

bool ReadBaud(std::string_view v, Address &a) { return ReadDecimal(v, 1, 0x7FFFFFFF, &a.baud); }
bool ReadData(std::string_view v, Address &a) { return ReadDecimal(v, 5, 8, &a.dataBits); }
bool ReadStop(std::string_view v, Address &a) { return ReadDecimal(v, 1, 2, &a.stopBits); }
// Long and short words end as one capital letter. Format writes just that letter, so the
// one-letter words must stay for its text to be read back.
bool ReadParity(std::string_view v, Address &a) {
    static constexpr std::pair<const char *, char> kParities[] = {{"n", 'N'}, {"none", 'N'}, {"e", 'E'}, {"even", 'E'},
                                                                  {"o", 'O'}, {"odd", 'O'},  {"m", 'M'}, {"mark", 'M'},
                                                                  {"s", 'S'}, {"space", 'S'}};
    for (const auto &[word, parity] : kParities) {
        if (EqualsIgnoringCase(v, word)) {
            a.parity = parity;
            return true;
        }
    }
    return false;
}

// The flow-control words, in the order of the VELMORA_FLOW_* values.
constexpr const char *kFlows[] = {"none", "xonxoff", "rtscts", "dtrdsr"};

bool ReadFlow(std::string_view v, Address &a) {
    // The index of the word is the value stored, so the order of kFlows matters, and the bound
    // must follow its length, here and in Format.
    for (int i = 0; i < 4; ++i) {
        if (EqualsIgnoringCase(v, kFlows[i])) {
            a.flow = i;
            return true;
        }
    }
    return false;
}

constexpr Setting kSerialSettings[] = {
    {"baud", ReadBaud, "bits per second, 1 or more"},
    {"data", ReadData, "5, 6, 7 or 8"},
    {"parity", ReadParity, "none, even, odd, mark or space (or n, e, o, m, s)"},
    {"stop", ReadStop, "1 or 2"},
    {"flow", ReadFlow, "none, xonxoff, rtscts or dtrdsr"},
};

Parsed ParseCom(std::string_view rest) {
    Address a;
    a.kind = Kind::kCom;
    const auto question = rest.find('?');
    // With no question mark, find gives npos and substr takes the whole rest as the name.
    a.name = std::string(rest.substr(0, question));
    if (a.name.empty()) return Fail("com: needs a port: com:COM3, com:/dev/ttyUSB0");
    if (question == std::string_view::npos) return Done(a);
    std::string_view options = rest.substr(question + 1);
    std::vector<std::string_view> seen;
    // Each turn reads one key=value. An empty option matches no key, so "COM3?" and a trailing &
    // are both refused rather than ignored.
    while (true) {
        const auto amp = options.find('&');
        const std::string_view option = options.substr(0, amp);
        const auto equals = option.find('=');
        // Without an equals sign the key is the whole option. A bare "baud" then finds its row,
        // which is why the test below also looks at equals. Keys must match in case, although
        // parity and flow words need not.
        const std::string_view key = option.substr(0, equals);
        const Setting *setting = nullptr;
        for (const auto &s : kSerialSettings) {
            if (key == s.key) setting = &s;
        }
        if (setting == nullptr || equals == std::string_view::npos)
            return Fail("com: settings are baud=, data=, parity=, stop= and flow=, joined by &; not \"" +
                        std::string(option) + "\"");
        if (std::find(seen.begin(), seen.end(), key) != seen.end())
            return Fail("com: " + std::string(key) + "= is given twice");
        seen.push_back(key);
        const std::string_view value = option.substr(equals + 1);
        // The reader writes straight into a. Settings stored before a failure do no harm, since
        // Fail returns a new Parsed without them.
        if (!setting->read(value, a))
            return Fail("com: " + std::string(key) + "= takes " + setting->accepted + ", not \"" + std::string(value) +
                        "\"");
        if (amp == std::string_view::npos) break;
        options.remove_prefix(amp + 1);
    }
    return Done(a);
}

Parsed ParseTcp(std::string_view rest) {
    Address a;
    a.kind = Kind::kTcp;
    // Must come before the split at the colon, which would cut "[::1]" into the host "[" and a bad
    // port.
    if (!rest.empty() && rest[0] == '[') return Fail("tcp: takes IPv4 addresses and host names, not IPv6 addresses");
    const auto colon = rest.find(':');
    a.name = std::string(rest.substr(0, colon));
    if (a.name.empty()) return Fail("tcp: needs a host: tcp:192.168.1.20 or tcp:printer.local:9100");
    // Without a colon the port keeps its default of 9100. A colon with nothing after it is an
    // error, because ReadDecimal refuses empty text.
    if (colon != std::string_view::npos && !ReadDecimal(rest.substr(colon + 1), 1, 65535, &a.port))
        return Fail("tcp: the port is a number 1..65535 after the host (tcp:192.168.1.20:9100), not \"" +
                    std::string(rest.substr(colon + 1)) + "\"");
    return Done(a);
}

Parsed ParseNamed(Kind kind, const char *what, const char *example, std::string_view rest) {
    Address a;
    a.kind = kind;
    a.name = std::string(rest);
    if (a.name.empty()) return Fail(std::string(what) + " needs a name: " + example);
    return Done(a);
}

std::string Hex4(int value) {
    char text[5];
    // The mask holds the number to four digits, which with the closing zero fill the five chars
    // exactly: 1155 gives "0483".
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value) & 0xFFFFu);
    return text;
}

// Empty fields are kept, so n tabs give n + 1 fields and an empty line gives one empty field;
// callers rely on the count to tell line types apart. The views point into the caller's text and
// must not outlive it.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const auto tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

}  // namespace

Parsed Parse(std::string_view text) {
    // Checked before any message quotes the input, so error texts carry no tabs or line breaks
    // from it.
    if (HasControl(text)) return Fail("an address holds no control characters (tabs, line breaks)");
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return Fail("\"" + std::string(text) + "\" is no address: an address starts with " + kKinds);
    const std::string_view kind = text.substr(0, colon);
    const std::string_view rest = text.substr(colon + 1);
    if (EqualsIgnoringCase(kind, "usb")) return ParseUsb(rest);
    if (EqualsIgnoringCase(kind, "com")) return ParseCom(rest);
    if (EqualsIgnoringCase(kind, "lpt")) return ParseNamed(Kind::kLpt, "lpt:", "lpt:LPT1, lpt:/dev/usb/lp0", rest);
    if (EqualsIgnoringCase(kind, "tcp")) return ParseTcp(rest);
    if (EqualsIgnoringCase(kind, "queue")) return ParseNamed(Kind::kQueue, "queue:", "queue:Kitchen", rest);
    return Fail("unknown kind \"" + std::string(kind) + "\": an address starts with " + kKinds);
}

std::string Format(const Address &a) {
    switch (a.kind) {
    case Kind::kUsb:
        if (a.usbBy == UsbBy::kPosition) return "usb:" + std::to_string(a.position);
        if (a.usbBy == UsbBy::kIds) return "usb:" + Hex4(a.vendorId) + ":" + Hex4(a.productId);
        return "usb:";
    case Kind::kCom:
        // Each setting is written even at its default. A flow outside 0..3 becomes "none" instead
        // of indexing past kFlows.
        return "com:" + a.name + "?baud=" + std::to_string(a.baud) + "&data=" + std::to_string(a.dataBits) +
               "&parity=" + std::string(1, a.parity) + "&stop=" + std::to_string(a.stopBits) +
               "&flow=" + (a.flow >= 0 && a.flow < 4 ? kFlows[a.flow] : "none");
    case Kind::kLpt: return "lpt:" + a.name;
    case Kind::kTcp: return "tcp:" + a.name + ":" + std::to_string(a.port);
    case Kind::kQueue: return "queue:" + a.name;
    }
    return {};
}

// Works in two passes, since whether ids are unique is known only after the last line: the first
// splits the lines and counts each vendor:product pair, the second builds the entries in list
// order.
std::vector<Listed> FromPrinterList(std::string_view list) {
    std::vector<std::vector<std::string_view>> lines;
    std::map<std::string, int> idsSeen;
    while (!list.empty()) {
        const auto end = list.find('\n');
        lines.push_back(Fields(list.substr(0, end)));
        const auto &f = lines.back();
        if (f.size() == 4 && f[0] == "usb") ++idsSeen[std::string(f[2]) + ":" + std::string(f[3])];
        // Ends a list whose last line has no line feed; with one, remove_prefix empties the list
        // and the loop condition stops it.
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    std::vector<Listed> printers;
    for (const auto &f : lines) {
        if (f.size() == 2 && f[0] == "queue") {
            printers.push_back({"queue:" + std::string(f[1]), "print queue"});
        } else if (f.size() == 4 && f[0] == "usb") {
            const std::string ids = std::string(f[2]) + ":" + std::string(f[3]);
            const std::string position = "usb:" + std::string(f[1]);
            // Two printers listed as 0483:5720 at positions 0 and 1 come out as usb:0 and usb:1; a
            // single one comes out as usb:0483:5720, which does not depend on its place in the
            // list.
            if (idsSeen[ids] == 1) {
                printers.push_back({"usb:" + ids, "USB printer (" + position + ")"});
            } else {
                printers.push_back({position, "USB printer " + ids});
            }
        } else if (f.size() == 2 && f[0] == "serial") {
            printers.push_back({"com:" + std::string(f[1]), "serial port"});
        } else if (f.size() == 2 && f[0] == "parallel") {
            printers.push_back({"lpt:" + std::string(f[1]), "parallel port"});
        }
    }
    return printers;
}

}  // namespace velmora::address
