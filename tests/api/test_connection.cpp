// The connection exports natively: what the opens ask of the transport and
// what comes back, the raw write, read and close, and GetError.
#include <gtest/gtest.h>
#include <iconv.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "../cases/common.h"
#include "../cases/error_checks.h"
#include "../cases/errors.h"
#include "../cases/serial.h"
#include "../cases/usb.h"
#include "../core/connection_cases.h"
#include "export_checks.h"

using cases::B;
using cases::Bytes;
using recording::Open;

namespace {

// What a transport may answer an open with; the export hands it on.
const int kOpenFailures[] = {VELMORA_ERR_ARGUMENT, VELMORA_ERR_NOT_CONNECTED, VELMORA_ERR_ACCESS_DENIED,
                             VELMORA_ERR_SERIAL_SETUP};

}  // namespace

// The port name goes to the transport as the caller wrote it (the
// transport knows which names its platform takes); the rate goes in the
// line settings alone: the rest of the line is the port's own.
TEST(OpenPort, NameAndRateReachTheTransportUnchanged) {
    for (const auto &c : cases::kPortNames) {
        if (c.name == nullptr) continue;
        recording::Recording r;
        const bool serial = std::string(c.prefix) == "COM";
        const int h = serial ? uniOpenComA(c.name, 19200) : uniOpenLpt(c.name);
        ASSERT_GE(h, 0) << c.name;
        ASSERT_EQ(r->Opens().size(), 1u);
        const Open &open = r->Opens()[0];
        EXPECT_EQ(open.kind, serial ? Open::Kind::Serial : Open::Kind::Parallel);
        EXPECT_EQ(open.name, c.name);
        if (serial) {
            EXPECT_EQ(open.serial.rate, 19200);
            EXPECT_TRUE(open.serial.rateOnly);
        }
        EXPECT_EQ(uniWrite(h, "p", 1), 1);
        EXPECT_EQ(r->Writes(h), std::vector<Bytes>{B("p")});
    }
}

TEST(OpenPort, RateIsPassedOnWhateverItIs) {
    for (int rate : {0, -9600, 1, 115200, INT_MAX}) {
        recording::Recording r;
        ASSERT_GE(uniOpenComA("COM1", rate), 0);
        EXPECT_EQ(r->Opens()[0].serial.rate, rate);
    }
}

TEST(OpenPort, NullNameIsRefusedBeforeAnyOpen) {
    recording::Recording r;
    EXPECT_EQ(uniOpenComA(nullptr, 9600), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniOpenLpt(nullptr), VELMORA_ERR_ARGUMENT);
    EXPECT_TRUE(r->Calls().empty());
}

// uniOpenComEx: every setting reaches the transport as given; a setting
// no line has is refused before any open, with or without a name.
TEST(OpenPort, FullLineSettings) {
    using Flow = velmora::transport::SerialSettings::Flow;
    const Flow flows[] = {Flow::None, Flow::XonXoff, Flow::RtsCts, Flow::DtrDsr};
    for (const cases::SerialLine &c : cases::kSerialLines) {
        recording::Recording r;
        const int h = uniOpenComEx("COM2", c.rate, c.dataBits, c.parity, c.stopBits, c.flow);
        if (c.refused) {
            EXPECT_EQ(h, VELMORA_ERR_ARGUMENT) << c.what;
            EXPECT_TRUE(r->Calls().empty()) << c.what;
            continue;
        }
        ASSERT_GE(h, 0) << c.what;
        ASSERT_EQ(r->Opens().size(), 1u);
        const Open &open = r->Opens()[0];
        EXPECT_EQ(open.kind, Open::Kind::Serial);
        EXPECT_EQ(open.name, "COM2");
        EXPECT_EQ(open.serial.rate, c.rate) << c.what;
        EXPECT_FALSE(open.serial.rateOnly) << c.what;
        EXPECT_EQ(open.serial.dataBits, c.dataBits) << c.what;
        EXPECT_EQ(open.serial.parity, c.parity) << c.what;
        EXPECT_EQ(open.serial.stopBits, c.stopBits) << c.what;
        EXPECT_EQ(open.serial.flow, flows[c.flow]) << c.what;
    }
    recording::Recording r;
    EXPECT_EQ(uniOpenComEx(nullptr, 9600, 8, 'N', 1, VELMORA_FLOW_NONE), VELMORA_ERR_ARGUMENT);
    EXPECT_TRUE(r->Calls().empty());
    for (int code : kOpenFailures) {
        r->RefuseOpen("COM7", code);
        EXPECT_EQ(uniOpenComEx("COM7", 9600, 8, 'N', 1, VELMORA_FLOW_NONE), code);
    }
}

TEST(OpenPort, TransportFailuresComeBackUnchanged) {
    for (int code : kOpenFailures) {
        recording::Recording r;
        r->RefuseOpen("COM7", code);
        r->RefuseOpen("LPT7", code);
        EXPECT_EQ(uniOpenComA("COM7", 9600), code);
        EXPECT_EQ(uniOpenLpt("LPT7"), code);
    }
}

// Each USB listing through the three opens: the device each reaches (the
// bytes written through its handle land there and nowhere else), or the
// result when none is reached.
TEST(OpenUsb, ReachesTheRightDevice) {
    for (const cases::UsbListing &listing : cases::UsbListings()) {
        SCOPED_TRACE(listing.name);
        for (const cases::UsbOpen &open : listing.opens) {
            SCOPED_TRACE(open.What());
            recording::Recording r;
            std::vector<std::string> paths;
            for (const cases::UsbDevice &d : listing.listed) {
                paths.push_back(cases::UsbPath(d));
                if (!d.key) r->RefuseOpen(paths.back(), VELMORA_ERR_NOT_CONNECTED);
            }
            r->ListUsb(paths);
            const int h = open.Call();
            if (!open.device) {
                EXPECT_EQ(h, open.code);
                continue;
            }
            ASSERT_GE(h, 0);
            EXPECT_EQ(r->At(h).name, cases::UsbPath(*open.device));
            EXPECT_EQ(uniWrite(h, "usb\n", 4), 1);
            EXPECT_EQ(SetUnderline(h, 1), 1);
            EXPECT_EQ(uniClose(h), 1);
            EXPECT_EQ(r->Writes(h), (std::vector<Bytes>{B("usb\n"), B({0x1B, 0x2E, 0x01})}));
            EXPECT_EQ(r->OpenDevices(), 0);  // no other handle was left open
        }
    }
}

// Every open lists the printers afresh, except a refused position, which
// lists nothing; a listing that cannot start reads as no printer.
TEST(OpenUsb, ListingOnEveryCall) {
    recording::Recording r;
    r->ListUsb({cases::UsbPath(cases::kA1)});
    EXPECT_GE(uniOpenUsb(), 0);
    EXPECT_GE(uniOpenUsbEx(0), 0);
    EXPECT_GE(uniOpenUsbByVidPid(0x0483, 0x5720), 0);
    EXPECT_EQ(uniOpenUsbEx(-1), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(r->UsbListings(), 3);
    r->FailUsbListing();
    EXPECT_EQ(uniOpenUsb(), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbEx(0), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbByVidPid(0x0483, 0x5720), VELMORA_ERR_NOT_CONNECTED);
}

// A printer this process may not open is reported as such: by the opens of
// one listed path, and by the id open when no matching printer opened.
TEST(OpenUsb, AccessDeniedIsReported) {
    recording::Recording r;
    r->ListUsb({cases::UsbPath(cases::kA1), cases::UsbPath(cases::kB2), cases::UsbPath(cases::kC3)});
    r->RefuseOpen(cases::UsbPath(cases::kA1), VELMORA_ERR_ACCESS_DENIED);
    r->RefuseOpen(cases::UsbPath(cases::kB2), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsb(), VELMORA_ERR_ACCESS_DENIED);
    EXPECT_EQ(uniOpenUsbEx(0), VELMORA_ERR_ACCESS_DENIED);
    EXPECT_EQ(uniOpenUsbEx(1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniOpenUsbByVidPid(0x0483, 0x5720), VELMORA_ERR_ACCESS_DENIED);
    const int c3 = uniOpenUsbByVidPid(0x1FC9, 0x2016);
    ASSERT_GE(c3, 0);
    EXPECT_EQ(r->At(c3).name, cases::UsbPath(cases::kC3));
}

// The most paths a listing holds, each as long as an entry takes: the last
// position opens its own path.
TEST(OpenUsb, FullListing) {
    recording::Recording r;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < velmora::kUsbMaxPaths + 5; ++i) {
        std::string path = "\\\\?\\USB#VID_0483&PID_5720#" + std::to_string(i) + "#";
        path.resize(velmora::kUsbPathCapacity - 1, 'x');
        paths.push_back(path);
    }
    r->ListUsb(paths);
    const int last = static_cast<int>(velmora::kUsbMaxPaths) - 1;
    const int h = uniOpenUsbEx(last);
    ASSERT_GE(h, 0);
    EXPECT_EQ(r->At(h).name, paths[last]);
    EXPECT_EQ(uniOpenUsbEx(last + 1), VELMORA_ERR_NOT_CONNECTED);
}

TEST(Net, StartUp) {
    recording::Recording r;
    EXPECT_EQ(uniInitNetSev(), 1);
    EXPECT_EQ(uniInitNetSev(), 1);
    r->FailNetworkStart();
    EXPECT_EQ(uniInitNetSev(), 0);
}

// The connection goes to exactly the address that was read, on the low 16
// bits of the port, within a bounded time; refused texts reach no
// connection at all.
TEST(Net, ConnectsToExactlyTheAddressRead) {
    for (const auto &c : cases::kIpv4) {
        const std::string what = c.text ? c.text : "null";
        recording::Recording r;
        const int h = uniConnectNetPortByIp(c.text, 0x10000 + 9100, 7);
        if (!c.valid) {
            EXPECT_EQ(h, VELMORA_ERR_ARGUMENT) << what;
            EXPECT_TRUE(r->Calls().empty()) << what;
            continue;
        }
        ASSERT_GE(h, 0) << what;
        ASSERT_EQ(r->Opens().size(), 1u);
        const Open &open = r->Opens()[0];
        EXPECT_EQ(open.name, std::to_string(c.octets[0]) + "." + std::to_string(c.octets[1]) + "." +
                                 std::to_string(c.octets[2]) + "." + std::to_string(c.octets[3]))
            << what;
        EXPECT_EQ(open.port, 9100) << what;
        EXPECT_GT(open.timeoutMs, 0) << what;
        EXPECT_LE(open.timeoutMs, 10000) << what;
    }
    recording::Recording r;
    r->RefuseOpen("127.0.0.1", VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniConnectNetPortByIp("127.0.0.1", 9100, 0), VELMORA_ERR_NOT_CONNECTED);
}

TEST(Write, BytesArriveUnchangedInOneWrite) {
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    recording::Recording r;
    const int h = r->AddDevice();
    EXPECT_EQ(uniWrite(h, all.data(), 256), 1);
    EXPECT_EQ(uniWrite(h, "\x1b@Hello\n", 8), 1);
    EXPECT_EQ(r->Writes(h), (std::vector<Bytes>{all, B("\x1b@Hello\n")}));
}

// A zero-length write still reaches the device once, so a handle that is
// no open device is reported.
TEST(Write, ZeroLength) {
    recording::Recording r;
    const int h = r->AddDevice();
    EXPECT_EQ(uniWrite(h, "", 0), 1);
    EXPECT_EQ(uniWrite(h, nullptr, 0), 1);
    EXPECT_EQ(r->Writes(h), (std::vector<Bytes>{{}, {}}));
    EXPECT_EQ(uniWrite(h + 100, nullptr, 0), VELMORA_ERR_NOT_CONNECTED);
}

TEST(Write, ArgumentsAndFailures) {
    recording::Recording r;
    const int h = r->AddDevice();
    EXPECT_EQ(uniWrite(h, "x", -1), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniWrite(h, nullptr, 3), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniWrite(-1, "x", -1), VELMORA_ERR_ARGUMENT);  // arguments before the handle
    EXPECT_EQ(uniWrite(-1, "x", 1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniWrite(-5, "x", 1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_TRUE(r->Calls().empty());
    r->At(h).acceptOnly = 3;
    EXPECT_EQ(uniWrite(h, "ABCDEF", 6), VELMORA_ERR_NOT_CONNECTED);  // stopped short
    r->At(h).failWrites = true;
    EXPECT_EQ(uniWrite(h, "G", 1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(r->Writes(h), std::vector<Bytes>{B("ABC")});
}

// uniRead reads what is there, as the device's own rules say (no time-out
// of its own), and reports success, not a count.
TEST(Read, WhatTheDeviceSent) {
    recording::Recording r;
    const int h = r->AddDevice();
    r->Deliver(h, B({0x12, 0x34}));
    unsigned char buf[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(uniRead(h, buf, 4), 1);
    EXPECT_EQ(Bytes(buf, buf + 4), B({0x12, 0x34, 0xEE, 0xEE}));
    EXPECT_EQ(r->Calls().back(),
              "read " + std::to_string(h) + " 4 " + std::to_string(velmora::transport::kDeviceTimeout));
    r->Deliver(h, B({0x56}));
    EXPECT_EQ(uniRead(h, buf, 0), 1);
    EXPECT_EQ(uniRead(h, nullptr, 0), 1);
    EXPECT_EQ(r->EndlessWaits(), 0);
}

TEST(Read, RefusedAndFailed) {
    recording::Recording r;
    const int h = r->AddDevice();
    unsigned char b = 0;
    EXPECT_EQ(uniRead(-1, &b, 1), 0);
    EXPECT_EQ(uniRead(-2, &b, 1), 0);
    EXPECT_EQ(uniRead(h, nullptr, 1), 0);
    EXPECT_EQ(uniRead(h, &b, -1), 0);
    EXPECT_TRUE(r->Calls().empty());
    r->At(h).failReads = true;
    EXPECT_EQ(uniRead(h, &b, 1), 0);
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_EQ(uniRead(h, &b, 1), 0);
}

TEST(Close, OnceAndOnlyOpenHandles) {
    recording::Recording r;
    const int h = r->AddDevice();
    EXPECT_EQ(uniClose(h), 1);
    EXPECT_FALSE(r->IsOpen(h));
    EXPECT_EQ(uniClose(h), 0);
    EXPECT_EQ(uniWrite(h, "x", 1), VELMORA_ERR_NOT_CONNECTED);
    EXPECT_EQ(uniClose(0x7ffffff0), 0);
    const std::size_t calls = r->Calls().size();
    EXPECT_EQ(uniClose(-1), 0);  // never a handle: no call
    EXPECT_EQ(uniClose(-2), 0);
    EXPECT_EQ(r->Calls().size(), calls);
}

namespace {

// The text converted from UTF-8 to GBK by the C library's iconv.
std::string Gbk(const char *utf8) {
    iconv_t cd = iconv_open("GBK", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "(no GBK converter)";
    std::string in(utf8), out(4 * in.size() + 4, '\0');
    char *src = in.data(), *dst = out.data();
    std::size_t left = in.size(), room = out.size();
    const bool ok = iconv(cd, &src, &left, &dst, &room) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return "(not convertible)";
    out.resize(out.size() - room);
    return out;
}

}  // namespace

TEST(GetErrorText, GbkOfEveryMessage) {
    for (const cases::ErrorText &c : cases::kErrorTexts)
        if (c.utf8) EXPECT_EQ(Gbk(c.utf8), c.gbk) << c.code;
}

TEST(GetErrorText, MessagesInFreshZeroFilledBlocks) { cases::ExpectFreshZeroFilledErrorBlocks(); }

TEST(ErrorMessageAndVersion, EnglishStaticTextsAndTheHeadersVersion) { cases::ExpectEnglishMessagesAndVersion(); }
