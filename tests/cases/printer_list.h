// The printer list: what was found on a system and the exact text
// uniListPrinters makes of it.  The core's composer is checked against
// every case, and the export over the recording transport, which hands it
// the same findings, must return the same text.
#pragma once
#include <string>
#include <vector>

namespace cases {

// Pairs the device names found on a system with the list text expected for them, in one table that
// is built once and shared by reference. A queue or port gives its kind, a tab and its name
// unchanged; a USB path gives its position and two ids instead. Aggregate initialisation fills the
// fields in declaration order, so a row's braces must follow it.
struct PrinterListCase {
    const char *what;
    // All four share one type, so swapping two of them in a row still compiles. An empty vector
    // adds no lines.
    std::vector<std::string> queues, usbPaths, serialPorts, parallelPorts;
    // Every entry ends in a newline, the last one too; with nothing found the text is empty.
    std::string text;  // the whole list, without its terminating NUL
};

inline const std::vector<PrinterListCase> &PrinterLists() {
    const std::string usbA = "\\\\?\\USB#VID_0483&PID_5720#A1#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    // Lower-case keys and ids: 1fc9 must come out as 1FC9.
    const std::string usbB = "\\\\?\\usb#vid_1fc9&pid_2016#b2#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    // Here the product id ends at an ampersand, not at a hash sign.
    const std::string usbComposite =
        "\\\\?\\USB#VID_0FE6&PID_811E&MI_01#7&1E3F0A&0&0001#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}";
    // Built on the first call only. USB positions count skipped paths: 04Z3 is not hexadecimal and
    // 57200 has five digits, so usbA, third in that row, is listed as 2. Equal paths are not
    // merged.
    static const std::vector<PrinterListCase> lists = {
        {"nothing found", {}, {}, {}, {}, ""},
        {"every kind, in the order of kinds whatever the order found",
         {"Front desk", "Kitchen"},
         {usbA, usbB},
         {"COM1", "COM3"},
         {"LPT1"},
         "queue\tFront desk\n"
         "queue\tKitchen\n"
         "usb\t0\t0483\t5720\n"
         "usb\t1\t1FC9\t2016\n"
         "serial\tCOM1\n"
         "serial\tCOM3\n"
         "parallel\tLPT1\n"},
        {"device paths of the POSIX transport; ids in upper case",
         {},
         {"usb#vid_0fe6&pid_811e#lp0#/dev/usb/lp0", "usb#vid_04b8&pid_0e28&mi_01#lp1#/dev/usb/lp1"},
         {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyACM2"},
         {"/dev/lp0"},
         "usb\t0\t0FE6\t811E\n"
         "usb\t1\t04B8\t0E28\n"
         "serial\t/dev/ttyS0\n"
         "serial\t/dev/ttyUSB0\n"
         "serial\t/dev/ttyACM2\n"
         "parallel\t/dev/lp0\n"},
        {"the product of a composite device's interface is its own, not the interface number",
         {},
         {usbComposite},
         {},
         {},
         "usb\t0\t0FE6\t811E\n"},
        {"names kept as they are: blanks, non-ASCII bytes, colons, backslashes",
         {"  two  blanks ", "Caf\xC3\xA9 \xB4\xF2\xD3\xA1\xBB\xFA", "\\\\server\\Receipts"},
         {},
         {"com12:"},
         {},
         "queue\t  two  blanks \n"
         "queue\tCaf\xC3\xA9 \xB4\xF2\xD3\xA1\xBB\xFA\n"
         "queue\t\\\\server\\Receipts\n"
         "serial\tcom12:\n"},
        {"names that would break the format are left out, the others kept",
         {"", "Tab\tbed", "Two\nlines", "Carriage\rreturn", "Bell\a", "Del\x7F", "Escape\x1B", "Kept"},
         {},
         {"COM\t2", "COM2"},
         {"LPT1\n", "LPT2"},
         "queue\tKept\n"
         "serial\tCOM2\n"
         "parallel\tLPT2\n"},
        {"a USB path whose ids are no 16-bit values is left out; the positions stay the open's",
         {},
         {"\\\\?\\USB#VID_04Z3&PID_5720#X#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}",
          "\\\\?\\USB#VID_0483&PID_57200#Y#{28d78fad-5a12-11d1-ae5b-0000f803a8c2}", usbA},
         {},
         {},
         "usb\t2\t0483\t5720\n"},
        {"two printers with the same ids at their own positions",
         {},
         {usbA, usbA, usbB},
         {},
         {},
         "usb\t0\t0483\t5720\n"
         "usb\t1\t0483\t5720\n"
         "usb\t2\t1FC9\t2016\n"},
    };
    // The reference stays valid until the program exits.
    return lists;
}

}  // namespace cases
