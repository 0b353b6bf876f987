// Documents, layout and the receipt markup through the real DLL: the shared
// table and life cycle (tests/cases/document.h), and a document printed to
// a TCP peer in one write, twice.
#include <gtest/gtest.h>

#include "../cases/document.h"
#include "rig.h"

TEST(Document, EveryCaseWritesItsBytesIntoTheDocument) { cases::ExpectDocumentCases(); }

TEST(Document, LifeCycle) { cases::ExpectDocumentLifeCycle(); }

TEST(Document, PrintedToATcpPeer) {
    rig::NetPrinter p;
    ASSERT_GE(p.handle, 0);
    const int doc = uniDocCreate(VELMORA_COMMANDS_NATIVE, 384);
    ASSERT_GE(doc, 0);
    ASSERT_EQ(uniPrintMarkup(doc, "@codepage 936\n@lr 合计 | 9.00\n@cut", nullptr, 0), 1);
    const cases::Bytes expected = cases::Concat({cases::kGbkOn, cases::B({0xBA, 0xCF, 0xBC, 0xC6}), cases::Spaces(24),
                                                 cases::B("9.00\n"), cases::B({0x1D, 0x56, 0x00})});
    EXPECT_EQ(uniDocPrint(doc, p.handle), 1);
    EXPECT_EQ(p.peer.Receive(expected.size()), expected);
    EXPECT_EQ(uniDocPrint(doc, p.handle), 1);
    EXPECT_EQ(p.peer.Receive(expected.size()), expected);
    EXPECT_EQ(uniDocFree(doc), 1);
}
