// Test rig for the DLL under Wine: the mapped LPT files, the pty-backed COM
// ports and an in-process loopback TCP peer.  The rig itself is started by
// cmake/wine-run (tests/rig/rig.py) before any test program runs.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../cases/common.h"
#include "velmora.h"

namespace rig {

using cases::B;
using cases::Bytes;

// A Unix path as this Windows process sees it (Wine maps / to Z:).
inline std::string WinPath(const std::string &unixPath) {
    std::string p = "Z:" + unixPath;
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}
inline std::string RigFile(const std::string &name) { return WinPath(std::string(VELMORA_RIG_DIR) + "/" + name); }
inline std::string TestData(const std::string &name) { return WinPath(std::string(VELMORA_TEST_DATA) + "/" + name); }

inline Bytes ReadFileBytes(const std::string &path) {
    Bytes out;
    HANDLE h =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    std::uint8_t buf[65536];
    DWORD n = 0;
    while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) out.insert(out.end(), buf, buf + n);
    CloseHandle(h);
    return out;
}
inline void Truncate(const std::string &path) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS, 0,
                           nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

// Slot k (1..8) of this build's LPT ports: LPT11..18 (win32), LPT21..28
// (win64), each backed by a file.  The constructor empties the file, since
// every open writes from offset 0.
struct Lpt {
    explicit Lpt(int k = 1)
        : name("LPT" + std::to_string(VELMORA_PORT_BASE + k)),
          file(RigFile("lpt" + std::to_string(VELMORA_PORT_BASE + k) + ".out")) {
        Truncate(file);
    }
    Bytes Received() const { return ReadFileBytes(file); }
    std::string name, file;
};

// What one export returned and the bytes that reached the port.
struct Sent {
    int result;
    Bytes bytes;
};

// Runs one export on a freshly opened LPT port and collects what arrived.
template <class Call>
Sent OnLpt(Call call) {
    Lpt lpt;
    int h = uniOpenLpt(lpt.name.c_str());
    if (h < 0) return {h, {}};
    int result = call(h);
    uniClose(h);
    return {result, lpt.Received()};
}

// Slot k (1..4) of this build's COM ports: COMx1..COMx4, ptys whose far end
// the hub logs; COMx3 never answers, the others answer 1B 76 with 12.
// COMx5 is a printer that has stopped reading: the hub never reads it.
struct Com {
    explicit Com(int k = 1)
        : name("COM" + std::to_string(VELMORA_PORT_BASE + k)),
          log(RigFile("com" + std::to_string(VELMORA_PORT_BASE + k) + ".in")) {
        Truncate(log);
    }
    // Waits (up to 5 s) until at least `n` bytes have arrived.
    Bytes Received(std::size_t n) const {
        Bytes got;
        for (int i = 0; i < 100; ++i) {
            got = ReadFileBytes(log);
            if (got.size() >= n) break;
            Sleep(50);
        }
        return got;
    }
    std::string name, log;
};

// This build's COM port whose far end never reads (COMx5).
inline std::string StalledComName() { return "COM" + std::to_string(VELMORA_PORT_BASE + 5); }

// A loopback TCP listener in this process, standing in for a network
// printer; by default on 127.0.0.1, or on another loopback address given as
// its four numbers.
class TcpPeer {
public:
    explicit TcpPeer(const unsigned char (&address)[4] = kLoopback) {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        std::memcpy(&a.sin_addr.s_addr, address, 4);
        bound_ = bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
        listen(listener_, 4);
        int len = sizeof a;
        getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~TcpPeer() {
        if (conn_ != INVALID_SOCKET) closesocket(conn_);
        closesocket(listener_);
    }
    int Port() const { return port_; }
    bool Bound() const { return bound_; }
    // Accepts the connection the library made (it waits in the backlog).
    bool Accept() {
        conn_ = accept(listener_, nullptr, nullptr);
        return conn_ != INVALID_SOCKET;
    }
    // Whether a connection waits to be accepted, within `ms`.
    bool ConnectionWaiting(int ms) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(listener_, &readable);
        timeval timeout = {ms / 1000, (ms % 1000) * 1000};
        return select(0, &readable, nullptr, nullptr, &timeout) == 1;
    }
    // Drops the connection with a reset (RST) instead of an orderly close.
    void Reset() {
        linger abort = {1, 0};
        setsockopt(conn_, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort), sizeof abort);
        closesocket(conn_);
        conn_ = INVALID_SOCKET;
    }
    // Collects bytes until `n` have arrived or `ms` pass without more.
    Bytes Receive(std::size_t n, int ms = 3000) {
        Bytes out;
        DWORD timeout = static_cast<DWORD>(ms);
        setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
        char buf[65536];
        while (out.size() < n) {
            int got = recv(conn_, buf, sizeof buf, 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // Whether the library's side ended the connection (an orderly end or a
    // reset) within `ms`, with nothing more sent before it.
    bool Ended(int ms) {
        DWORD timeout = static_cast<DWORD>(ms);
        setsockopt(conn_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char *>(&timeout), sizeof timeout);
        char byte;
        const int got = recv(conn_, &byte, 1, 0);
        return got == 0 || (got == SOCKET_ERROR && WSAGetLastError() != WSAETIMEDOUT);
    }
    bool Send(const Bytes &b) {
        return send(conn_, reinterpret_cast<const char *>(b.data()), static_cast<int>(b.size()), 0) ==
               static_cast<int>(b.size());
    }
    SOCKET Connection() const { return conn_; }

private:
    static constexpr unsigned char kLoopback[4] = {127, 0, 0, 1};
    SOCKET listener_ = INVALID_SOCKET, conn_ = INVALID_SOCKET;
    int port_ = 0;
    bool bound_ = false;
};

// Runs `call` (which must own everything it uses: it is copied to a thread
// of its own) and waits at most `ms` for its result; nullopt when it has not
// returned by then.  A call that never returns is left behind on its
// thread, so a hang fails the test instead of stopping the test program.
template <class Call>
class Running {
public:
    explicit Running(Call call) : state_(std::make_shared<State>()) {
        std::thread([state = state_, call]() mutable {
            const int result = call();
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = result;
            state->done.notify_all();
        }).detach();
    }
    std::optional<int> Wait(int ms) {
        std::unique_lock<std::mutex> lock(state_->mutex);
        state_->done.wait_for(lock, std::chrono::milliseconds(ms), [&] { return state_->result.has_value(); });
        return state_->result;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<int> result;
    };
    std::shared_ptr<State> state_;
};

template <class Call>
std::optional<int> Within(int ms, Call call) {
    return Running<Call>(call).Wait(ms);
}

// Opens a connection to a fresh TcpPeer through the library.
struct NetPrinter {
    NetPrinter() {
        uniInitNetSev();
        handle = uniConnectNetPortByIp("127.0.0.1", peer.Port(), 0);
        if (handle >= 0) peer.Accept();
    }
    ~NetPrinter() {
        if (handle >= 0) uniClose(handle);
    }
    TcpPeer peer;
    int handle = -1;
};

}  // namespace rig
