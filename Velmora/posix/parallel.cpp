// Parallel ports: the node is opened as it is, with no settings.  "LPTn"
// is the n-th parallel printer device (/dev/lp(n-1) on Linux); a device
// path may also name a FIFO that a program reads (a capture, a print
// spooler's input), which takes the bytes as the port would.
#include "device.h"

namespace velmora::posix {

int OpenParallel(const char *path) { return OpenDeviceNode(path, NodeUse::Printer); }

}  // namespace velmora::posix
