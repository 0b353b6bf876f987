/*
 * Sorts port list positions into ways of opening: 0..2 parallel, 3..7 serial, 8 USB, others none.
 */
#include "connection.h"

namespace orvandel {

PortKind PortKindOfItem(int itemIndex) {
    if (itemIndex >= 0 && itemIndex <= 2) return PortKind::Parallel;
    if (itemIndex >= 3 && itemIndex <= 7) return PortKind::Serial;
    if (itemIndex == 8) return PortKind::Usb;
    return PortKind::None;
}

}  // namespace orvandel
