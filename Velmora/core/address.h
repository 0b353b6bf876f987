// Printer addresses: one readable text for every way the library opens a
// printer ("usb:0483:5720", "com:COM3?baud=19200", "tcp:192.168.1.20:9100",
// "queue:Kitchen"), as the command-line tool and the bindings take them.
// The grammar is docs/addresses.md; its cases are tests/cases/addresses.tsv.
// Pure text rules: which export opens the printer is the caller's to do.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace velmora::address {

enum class Kind { kUsb, kCom, kLpt, kTcp, kQueue };

// USB: the first printer, one by its list position, or one by its ids.
enum class UsbBy { kFirst, kPosition, kIds };

constexpr int kDefaultBaud = 9600;
constexpr int kDefaultTcpPort = 9100;

struct Address {
    Kind kind = Kind::kUsb;
    UsbBy usbBy = UsbBy::kFirst;
    int position = 0;                 // usb:N
    int vendorId = 0, productId = 0;  // usb:VVVV:PPPP
    std::string name;                 // com, lpt, queue: the name; tcp: the host
    int port = kDefaultTcpPort;       // tcp
    int baud = kDefaultBaud;          // com
    int dataBits = 8;
    char parity = 'N';  // N, E, O, M, S
    int stopBits = 1;
    int flow = 0;  // VELMORA_FLOW_*
};

struct Parsed {
    bool ok = false;
    Address address;
    std::string error;  // English, for people, when !ok
};

// Reads an address; never throws but for memory.
Parsed Parse(std::string_view text);

// The canonical text of an address: Parse(Format(a)) gives a again, and
// every setting is spelled out ("com:COM3?baud=9600&data=8&parity=N&stop=1&flow=none").
std::string Format(const Address &address);

// One printer of uniListPrinters' list, as an address and a few words.
struct Listed {
    std::string address;
    std::string description;
};

// The printers of uniListPrinters' text as addresses.  A USB printer is
// named by its ids unless another listed printer has the same ids, then by
// its position.  Lines this reader does not know are left out.
std::vector<Listed> FromPrinterList(std::string_view list);

}  // namespace velmora::address
