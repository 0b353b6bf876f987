// The demonstration program's connection rules, natively, against a
// recording stand-in for the library's open and close.
#include <gtest/gtest.h>

#include <vector>

#include "connection.h"

using orvandel::Connection;
using orvandel::PortKind;
using orvandel::PortKindOfItem;

namespace {

struct Closes {
    std::vector<int> closed;
    Connection connection{[this](int handle) { closed.push_back(handle); }};
};

TEST(Connection, HoldsNothingAtStart) {
    Closes c;
    EXPECT_EQ(c.connection.handle(), -1);
    c.connection.Release();
    EXPECT_TRUE(c.closed.empty());  // nothing to close, no call with -1
}

TEST(Connection, CloseForgetsTheHandle) {
    Closes c;
    EXPECT_EQ(c.connection.Replace([] { return 140; }), 140);
    c.connection.Release();
    EXPECT_EQ(c.closed, std::vector<int>{140});
    EXPECT_EQ(c.connection.handle(), -1);  // never the closed value
    c.connection.Release();
    EXPECT_EQ(c.closed, std::vector<int>{140});  // closed once only
}

TEST(Connection, AnOpenClosesTheHeldConnectionFirst) {
    Closes c;
    std::vector<int> order;
    c.connection.Replace([] { return 140; });
    c.connection.Replace([&] {
        order = c.closed;  // what was closed when the second open ran
        return 152;
    });
    EXPECT_EQ(order, std::vector<int>{140});
    EXPECT_EQ(c.connection.handle(), 152);
}

TEST(Connection, AFailedOpenIsKeptButNeverClosed) {
    Closes c;
    c.connection.Replace([] { return 140; });
    EXPECT_EQ(c.connection.Replace([] { return -4; }), -4);
    EXPECT_EQ(c.connection.handle(), -4);    // the error code is what the window shows and passes on
    c.connection.Replace([] { return 0; });  // a handle of value 0 is a handle
    c.connection.Release();
    EXPECT_EQ(c.closed, (std::vector<int>{140, 0}));
}

TEST(PortList, ItemsOpenByKind) {
    const PortKind expected[] = {PortKind::Parallel, PortKind::Parallel, PortKind::Parallel,  // LPT1..LPT3
                                 PortKind::Serial,   PortKind::Serial,   PortKind::Serial,    // COM1..COM3
                                 PortKind::Serial,   PortKind::Serial,                        // COM4, COM5
                                 PortKind::Usb};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(PortKindOfItem(i), expected[i]) << i;
    EXPECT_EQ(PortKindOfItem(-1), PortKind::None);
    EXPECT_EQ(PortKindOfItem(9), PortKind::None);
}

}  // namespace
