// The table of receipt intents x command sets: every intent has the own
// set's frame (but the two the own set lacks), a set without a command
// refuses with kUnsupported and no bytes, and the paper width bounds
// positions in both sets.
#include <gtest/gtest.h>

#include "errors.h"
#include "receipt_sets.h"

using velmora::CommandSet;
using velmora::PrinterProfile;
using velmora::receipt::Args;
using velmora::receipt::Compose;
using velmora::receipt::HasCommand;
using velmora::receipt::Intent;

TEST(ReceiptSets, OwnSetHasEveryIntentButTheCommonOnlyOnes) {
    for (int i = 0; i < static_cast<int>(Intent::kCount); ++i) {
        const auto intent = static_cast<Intent>(i);
        const bool commonOnly = intent == Intent::kRelativePosition || intent == Intent::kPrintArea;
        EXPECT_EQ(HasCommand(intent, CommandSet::kNative), !commonOnly) << i;
        if (!HasCommand(intent, CommandSet::kCommon)) {
            const auto c = Compose(intent, PrinterProfile{CommandSet::kCommon, 576}, Args{});
            EXPECT_EQ(c.result, velmora::kUnsupported) << i;
            EXPECT_EQ(c.size(), 0u) << i;
        }
    }
    EXPECT_FALSE(HasCommand(Intent::kCount, CommandSet::kNative));
    EXPECT_EQ(Compose(Intent::kCount, PrinterProfile{}, Args{}).result, velmora::kUnsupported);
}

TEST(ReceiptSets, PaperWidthBoundsPositionsInBothSets) {
    for (CommandSet set : {CommandSet::kNative, CommandSet::kCommon})
        for (int paper : {0, 1, 384, 576, 65535}) {
            const int last = paper > 0 ? paper - 1 : 383;
            Args a;
            a.a = last;
            EXPECT_EQ(Compose(Intent::kAbsolutePosition, {set, paper}, a).result, velmora::kDone) << paper;
            a.a = last + 1;
            EXPECT_EQ(Compose(Intent::kAbsolutePosition, {set, paper}, a).result, velmora::kBadArgument) << paper;
        }
}
