// Documents, layout and the receipt markup natively, over the recording
// transport: the shared table and life cycle (tests/cases/document.h), and
// a document printed to a printer in one write.
#include <gtest/gtest.h>

#include "../cases/document.h"
#include "recording_transport.h"

namespace {

TEST(Document, EveryCaseWritesItsBytesIntoTheDocument) { cases::ExpectDocumentCases(); }

TEST(Document, LifeCycle) { cases::ExpectDocumentLifeCycle(); }

// A document reaches a printer in one write of all its bytes, as often as
// it is printed; a refused markup writes nothing anywhere.
TEST(Document, PrintedInOneWrite) {
    recording::Recording r;
    const int printer = r->AddDevice();
    const int doc = uniDocCreate(VELMORA_COMMANDS_NATIVE, 576);
    ASSERT_GE(doc, 0);
    EXPECT_EQ(uniPrintMarkup(doc, "@columns <*,>8\n| Tea | 3.00\n@cut", nullptr, 0), 1);
    EXPECT_EQ(uniPrintMarkup(doc, "@bogus", nullptr, 0), VELMORA_ERR_MARKUP);
    const cases::Bytes expected = cases::Concat({cases::kCp437, cases::B("Tea"), cases::Spaces(39 - 3 + 1 + 4),
                                                 cases::B("3.00\n"), cases::B({0x1D, 0x56, 0x00})});
    EXPECT_EQ(uniDocPrint(doc, printer), 1);
    EXPECT_EQ(uniDocPrint(doc, printer), 1);
    EXPECT_EQ(r->Writes(printer), (std::vector<cases::Bytes>{expected, expected}));
    EXPECT_EQ(uniDocFree(doc), 1);
    // The layout exports need a paper width: a printer without a profile has none.
    EXPECT_EQ(uniLayoutText(printer, 437, 0, 0, "x"), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(uniPrintMarkup(printer, "x", nullptr, 0), VELMORA_ERR_ARGUMENT);
    EXPECT_EQ(r->Writes(printer).size(), 2u);
    // With a profile the printer takes the layout directly, in its command set.
    ASSERT_EQ(uniSetPrinterProfile(printer, VELMORA_COMMANDS_COMMON, 384), 1);
    EXPECT_EQ(uniPrintMarkup(printer, "@underline on\n@lr Tea | 3.00", nullptr, 0), 1);
    ASSERT_EQ(r->Writes(printer).size(), 3u);
    EXPECT_EQ(r->Writes(printer)[2],
              cases::Concat({cases::kCp437, cases::B({0x1B, 0x2D, 0x01}), cases::B("Tea"), cases::Spaces(25),
                             cases::B("3.00\n"), cases::B({0x1B, 0x2D, 0x00})}));
}

}  // namespace
