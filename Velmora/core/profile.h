// A printer's profile: which ESC/POS command set its receipt exports speak
// and how wide its printable line is.  Composition reads it; the transport's
// handle table keeps one per handle (transport/handles.h).
#pragma once

namespace velmora {

enum class CommandSet : int {
    kNative = 0,  // the library's own frames: what every receipt export has always sent
    kCommon = 1,  // the common ESC/POS set most receipt printers read
};

struct PrinterProfile {
    CommandSet commandSet = CommandSet::kNative;
    int paperDots = 0;  // printable width in dots; 0 = unknown
};

}  // namespace velmora
