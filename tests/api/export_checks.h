// Checks every command export of a case table must pass on the recording
// transport: the exact bytes in one write on a printer that takes them,
// nothing written when the arguments are refused, and the failure result
// with nothing more written when the handle is negative or closed, the
// device fails, or it takes only part of the command.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../cases/common.h"
#include "recording_transport.h"

namespace checks {

using cases::Bytes;

inline int WritesMade(const recording::Transport &t) {
    int n = 0;
    for (const std::string &call : t.Calls()) n += call.rfind("write ", 0) == 0;
    return n;
}

// `call` on a fresh device: the result and what reached the device.
template <class Call>
std::pair<int, std::vector<Bytes>> OnDevice(Call call) {
    recording::Recording r;
    const int h = r->AddDevice();
    const int result = call(h);
    return {result, r->Writes(h)};
}

inline void ExpectCommand(const cases::Command &c) {
    SCOPED_TRACE(c.what);
    const std::vector<Bytes> whole = c.Refused() ? std::vector<Bytes>{} : std::vector<Bytes>{c.sent};
    {
        recording::Recording r;
        const int h = r->AddDevice();
        EXPECT_EQ(c.call(h), c.Accepted());
        EXPECT_EQ(r->Writes(h), whole);  // one write holding the whole command
        EXPECT_EQ(WritesMade(recording::Recorder()), c.Refused() ? 0 : 1);
    }
    {
        recording::Recording r;
        EXPECT_EQ(c.call(-1), c.Failed());
        EXPECT_EQ(c.call(-5), c.Failed());
        EXPECT_TRUE(r->Calls().empty());  // a negative handle reaches no device
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        r->At(h).failWrites = true;
        EXPECT_EQ(c.call(h), c.Failed());
        EXPECT_TRUE(r->Writes(h).empty());
        EXPECT_EQ(WritesMade(recording::Recorder()), c.Refused() ? 0 : 1);  // never retried
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        r->At(h).acceptOnly = static_cast<long long>(c.sent.size() / 2);
        EXPECT_EQ(c.call(h), c.Failed());  // a short write is no success
        if (!c.Refused()) {
            ASSERT_EQ(r->Writes(h).size(), 1u);
            EXPECT_EQ(r->Writes(h)[0], Bytes(c.sent.begin(), c.sent.begin() + c.sent.size() / 2));
        }
        EXPECT_EQ(WritesMade(recording::Recorder()), c.Refused() ? 0 : 1);
    }
    {
        recording::Recording r;
        const int h = r->AddDevice();
        ASSERT_EQ(uniClose(h), 1);
        EXPECT_EQ(c.call(h), c.Failed());
        EXPECT_TRUE(r->Writes(h).empty());
    }
}

inline void ExpectCommands(const std::vector<cases::Command> &table) {
    for (const cases::Command &c : table) ExpectCommand(c);
}

}  // namespace checks
