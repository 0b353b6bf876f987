// The printer list of uniListPrinters: the printers found on the system
// turned into the plain text callers read, one line per printer.
//
//     queue<TAB>NAME                       a print queue, for uniOpenPrinterQueue
//     usb<TAB>POSITION<TAB>VVVV<TAB>PPPP   a USB printer, for uniOpenUsbEx(POSITION)
//                                          and uniOpenUsbByVidPid(0xVVVV, 0xPPPP)
//     serial<TAB>NAME                      a serial port, for uniOpenComA
//     parallel<TAB>NAME                    a parallel port, for uniOpenLpt
//
// Each line ends in "\n"; fields are separated by one TAB and nothing else.
// Lines come in that order of kinds, each kind in the order found.  A name
// that would break the format (empty, or holding a control character: TAB,
// a line break, any byte below 0x20, or DEL) is left out, never altered, so
// every name listed opens what it names.
#pragma once
#include <string>
#include <vector>

namespace velmora {

struct FoundPrinters {
    std::vector<std::string> queues;
    // The USB device paths in the order uniOpenUsbEx counts them: an
    // entry's position is its index here.
    std::vector<std::string> usbPaths;
    std::vector<std::string> serialPorts;
    std::vector<std::string> parallelPorts;
};

// Whether a name can stand in a line of the list as it is.
bool IsListableName(const std::string &name) noexcept;

// The whole list.  A USB path whose vendor or product id (read as
// uniOpenUsbByVidPid reads them) is no 16-bit value is left out; the
// positions of the others stay those of the path list.
std::string ComposePrinterList(const FoundPrinters &found);

}  // namespace velmora
