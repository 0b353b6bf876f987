// The printer connection the demonstration program holds, and how a port
// chosen in its port list is opened.  Free of Windows headers: the library
// calls come in as functions, so the rules are tested natively.
#pragma once
#include <functional>
#include <utility>

namespace orvandel {

// How an item of the port list ("LPT1", "LPT2", "LPT3", "COM1" .. "COM5",
// "USB") is opened: by name through the parallel open, by name at 9600 baud
// through the serial open, or through the USB open.  Any other index (no
// item chosen) opens nothing.
enum class PortKind { None, Parallel, Serial, Usb };
PortKind PortKindOfItem(int itemIndex);

constexpr int kSerialBaudRate = 9600;
constexpr int kNetworkPrinterPort = 9100;  // raw TCP printing

// At most one connection at a time.  The handle is the last open's result
// (a handle, or a negative error code when the open failed) and -1 when
// nothing is open; it never keeps a value that has been closed, because
// the system may hand that value to another object.
class Connection {
public:
    explicit Connection(std::function<void(int)> close) : close_(std::move(close)) {}

    int handle() const { return handle_; }

    // Closes the connection held, then keeps what `open` returns.  Closing
    // first leaves no port open and locked behind a forgotten handle.
    template <typename Open>
    int Replace(Open &&open) {
        Release();
        handle_ = std::forward<Open>(open)();
        return handle_;
    }

    // Closes the connection held, if any; afterwards the handle is -1.
    void Release() {
        if (handle_ >= 0) close_(handle_);
        handle_ = -1;
    }

private:
    std::function<void(int)> close_;
    int handle_ = -1;
};

}  // namespace orvandel
