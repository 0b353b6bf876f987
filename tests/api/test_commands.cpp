// Every command export of the receipt, label and image tables natively:
// the exact bytes in one write, refusals that write nothing, and every
// kind of failed write reported as a failure.
#include <gtest/gtest.h>

#include "../cases/images.h"
#include "../cases/label.h"
#include "../cases/receipt.h"
#include "../core/command_cases.h"
#include "export_checks.h"

using cases::B;
using cases::Bytes;

TEST(Receipt, EveryCommand) { checks::ExpectCommands(cases::ReceiptCommands()); }

TEST(Label, SetupCommands) { checks::ExpectCommands(cases::LabelSetup()); }
TEST(Label, DrawingCommands) { checks::ExpectCommands(cases::LabelDrawing()); }
TEST(Label, BitmapAndFileCommands) { checks::ExpectCommands(cases::LabelFiles()); }
TEST(Label, RefusedArguments) { checks::ExpectCommands(cases::LabelRefused()); }

TEST(Images, PixelsAndStoredLogo) { checks::ExpectCommands(cases::ImageCommands()); }

// Barcode data that the printer would read as commands is refused; the
// rest goes out exactly.
TEST(Receipt, BarcodeDataNeverBecomesCommands) {
    for (const auto &c : cases::kBarcodes) {
        const auto [result, writes] =
            checks::OnDevice([&](int h) { return PrintBarCode(h, c.counted, c.symbology, c.length, c.data); });
        EXPECT_EQ(result, c.refused ? VELMORA_ERR_ARGUMENT : 1) << c.what;
        EXPECT_EQ(writes, c.refused ? std::vector<Bytes>{} : std::vector<Bytes>{B(c.sent)}) << c.what;
        EXPECT_EQ(PrintBarCode(-1, c.counted, c.symbology, c.length, c.data),
                  c.refused ? VELMORA_ERR_ARGUMENT : VELMORA_ERR_NOT_CONNECTED)
            << c.what;
    }
}

// DOWNLOAD's size must be the data's length, or the printer runs the rest
// of the data as commands.
TEST(Label, DownloadDataNeverBecomesCommands) {
    for (const auto &c : cases::kDownloads) {
        const auto [result, writes] = checks::OnDevice([&](int h) { return TSPL_DOWNLOAD(h, c.name, c.size, c.data); });
        EXPECT_EQ(result, c.refused ? VELMORA_ERR_ARGUMENT : 1) << c.what;
        EXPECT_EQ(writes, c.refused ? std::vector<Bytes>{} : std::vector<Bytes>{B(c.sent)}) << c.what;
    }
}

TEST(Label, LongParametersAreSentWhole) { checks::ExpectCommands(cases::LabelLong()); }

// Commands on one handle arrive as one write each, in the order of the calls.
TEST(Label, AJobArrivesInOrder) {
    recording::Recording r;
    const int h = r->AddDevice();
    std::vector<Bytes> expected;
    for (const cases::Command &c : cases::LabelJob()) {
        EXPECT_EQ(c.call(h), 1) << c.what;
        expected.push_back(c.sent);
    }
    EXPECT_EQ(r->Writes(h), expected);
}
