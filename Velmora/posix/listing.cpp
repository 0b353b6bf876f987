// What the printer list finds on a POSIX system: the print queues of the
// CUPS server this process would print through, and the serial and
// parallel ports present.
//
// Queues: one CUPS-Get-Printers request (printers and classes) on a
// connection of its own to the server the CUPS settings name (CUPS_SERVER,
// client.conf, else the local server), bounded in all (print_server.h:
// 5 s to connect, 10 s for the request and its answer); a server that is
// not there or does not answer in time has no queues.
//
// Ports: the kernel's tty and printer classes in sysfs name the ports it
// drives; a port is listed by its device path when that node is a
// character device.  Serial ports: ttyUSBn and ttyACMn (USB serial
// adapters and modems), and ttySn only when sysfs gives its UART a type
// (a ttySn of type 0 is a slot the driver reserves with no port behind
// it).  Parallel ports: the printer class's lpn.
#include <cups/cups.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "device.h"
#include "print_server.h"

namespace velmora::posix {

namespace {

// Whether a sysfs attribute holds a decimal number other than 0.
bool NonZeroAttribute(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "re");
    if (file == nullptr) return false;
    long value = 0;
    const bool read = std::fscanf(file, "%ld", &value) == 1;
    std::fclose(file);
    return read && value != 0;
}

bool IsCharacterDevice(const std::string &path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// The names of the class devices of a sysfs class: 1, or 0 when the class
// cannot be read.  A class that is not there (no driver of it loaded) has
// no devices.
int ClassDevices(const std::string &classDir, std::vector<std::string> &names) {
    DIR *dir = opendir(classDir.c_str());
    if (dir == nullptr) return errno == ENOENT ? 1 : 0;
    try {
        for (dirent *item; (item = readdir(dir)) != nullptr;) names.emplace_back(item->d_name);
    } catch (...) {
        closedir(dir);
        throw;
    }
    closedir(dir);
    return 1;
}

}  // namespace

int ListPortsIn(const char *sysRoot, const char *devRoot, transport::PortKind kind, std::vector<std::string> &names) {
    names.clear();
    const bool serial = kind == transport::PortKind::Serial;
    const std::string classDir = std::string(sysRoot) + (serial ? "/class/tty" : "/class/printer");
    std::vector<std::string> devices;
    if (!ClassDevices(classDir, devices)) return 0;

    // (kind of port, number, name): ttyS first, then ttyUSB, then ttyACM.
    std::vector<std::tuple<int, int, std::string>> found;
    const char *const stems[] = {"ttyS", "ttyUSB", "ttyACM"};
    for (const std::string &device : devices) {
        for (int stem = 0; stem < (serial ? 3 : 1); ++stem) {
            const int n = NumberAfter(device.c_str(), serial ? stems[stem] : "lp");
            if (n < 0) continue;
            if (serial && stem == 0 && !NonZeroAttribute(classDir + "/" + device + "/type")) break;
            if (IsCharacterDevice(std::string(devRoot) + "/" + device)) found.emplace_back(stem, n, device);
            break;
        }
    }
    std::sort(found.begin(), found.end());
    for (const auto &port : found) names.push_back(std::string(devRoot) + "/" + std::get<2>(port));
    return 1;
}

int ListQueuesOfServer(std::vector<std::string> &names) {
    names.clear();
    Connection http = ConnectToServer();
    if (!http) return 1;  // no server: no queues
    ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    if (request == nullptr) return 0;
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
    ipp_t *response = nullptr;
    {
        RequestDeadline deadline(http.get());
        response = cupsDoRequest(http.get(), request, "/");  // takes the request
    }
    http.reset();
    if (response == nullptr) return 1;
    try {
        if (ippGetStatusCode(response) <= IPP_STATUS_OK_EVENTS_COMPLETE) {
            for (ipp_attribute_t *a = ippFirstAttribute(response); a != nullptr; a = ippNextAttribute(response)) {
                const char *name = ippGetName(a);
                if (ippGetGroupTag(a) != IPP_TAG_PRINTER || name == nullptr || std::strcmp(name, "printer-name") != 0)
                    continue;
                if (const char *queue = ippGetString(a, 0, nullptr)) names.emplace_back(queue);
            }
        }
    } catch (...) {
        ippDelete(response);
        throw;
    }
    ippDelete(response);
    return 1;
}

}  // namespace velmora::posix

namespace velmora::transport {

int ListQueues(std::vector<std::string> &names) { return posix::ListQueuesOfServer(names); }

int ListPorts(PortKind kind, std::vector<std::string> &names) {
    return posix::ListPortsIn(posix::kSysRoot, posix::kDevRoot, kind, names);
}

}  // namespace velmora::transport
