// Commands widely used clients send that the common command set had been
// missing: the two-command 2D codes (GS Z, ESC Z) and the 2D forms of
// GS k and GS ( k, italic (ESC 4), the end of a job after its last cut; on the label
// side BLOCK's alignments and the set-up commands.  And the command list
// of sim/README.md, which must be the printers' own tables.
#include "sim_test_util.h"

using namespace simtest;
using velmora::sim::Profile;
using velmora::sim::Settings;

namespace {

Bytes Len16(std::size_t n) { return B({static_cast<int>(n & 0xFF), static_cast<int>(n >> 8)}); }

bool Has(const std::vector<std::string> &found, const std::string &want) {
    return std::find(found.begin(), found.end(), want) != found.end();
}

}  // namespace

TEST(SimClientCommands, TwoDimensionalCodesAreReadBack) {
    // GS Z n selects the symbol (0 PDF417, 1 Data Matrix, 2 QR code);
    // ESC Z v r k nL nH data prints it.  GS k m v r data 00 (m 32..34) and
    // GS k m v r nL nH data (m 97..99) print them in one command.
    struct Case {
        const char *name;
        Bytes job;
        const char *zbar;   // what zbarimg reads, or null
        const char *zxing;  // what zxing-cpp reads, or null
    };
    const std::string url = "https://example.org/receipt/42";
    const std::string digits = "1234567890";
    const Case cases[] = {
        // The example of the command reference: QR code, version 5, level 3, 3 dots.
        {"ESC Z QR (reference example)", B({0x1D, 'Z', 2, 0x1B, 'Z', 5, 3, 3}) + Len16(digits.size()) + S(digits),
         "QR-Code:1234567890", nullptr},
        {"ESC Z QR level M", B({0x1D, 'Z', 2, 0x1B, 'Z', 0, 'M', 4}) + Len16(url.size()) + S(url),
         "QR-Code:https://example.org/receipt/42", nullptr},
        {"ESC Z PDF417", B({0x1D, 'Z', 0, 0x1B, 'Z', 4, 2, 3}) + Len16(13) + S("PDF417 ESC Z!"), nullptr,
         "PDF417:PDF417 ESC Z!"},
        {"ESC Z Data Matrix", B({0x1D, 'Z', 1, 0x1B, 'Z', 0, 0, 4}) + Len16(12) + S("DM-0042-TEST"), nullptr,
         "DataMatrix:DM-0042-TEST"},
        {"GS k 20 QR", B({0x1D, 'k', 32, 0, 2}) + S("GS k QR") + B({0}), "QR-Code:GS k QR", nullptr},
        {"GS k 21 Data Matrix", B({0x1D, 'k', 33, 0, 0}) + S("GSK DM 33") + B({0}), nullptr, "DataMatrix:GSK DM 33"},
        {"GS k 63 PDF417", B({0x1D, 'k', 99, 3, 2}) + Len16(11) + S("GSK PDF 99!"), nullptr, "PDF417:GSK PDF 99!"},
        {"GS ( k Data Matrix", Gs2d(54, 67, B({4})) + Gs2d(54, 80, B({48}) + S("GS ( k DM 54")) + Gs2d(54, 81, B({48})),
         nullptr, "DataMatrix:GS ( k DM 54"},
        {"GS k 62 Data Matrix", B({0x1D, 'k', 98, 0, 0}) + Len16(9) + S("GSK DM 98"), nullptr, "DataMatrix:GSK DM 98"},
    };
    bool zxing_missing = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = RunJob(c.job + S("\n"), Common());
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        const auto pngs = WritePictures(out);
        ASSERT_EQ(pngs.size(), 1u) << LogText(out);
        if (c.zbar) EXPECT_TRUE(Has(Scan(pngs[0]), c.zbar)) << LogText(out);
        if (c.zxing) {
            bool missing = false;
            const auto read = ZxingScan(pngs[0], &missing);
            zxing_missing = zxing_missing || missing;
            if (!missing) EXPECT_TRUE(Has(read, c.zxing)) << LogText(out);
        }
        // No parameter or data byte printed as text.
        EXPECT_EQ(LogText(out).find("text \""), std::string::npos) << LogText(out);
    }
    if (zxing_missing)
        GTEST_SKIP() << "zxing-cpp (python3-zxing-cpp) is not installed: PDF417 and Data Matrix not read";
}

TEST(SimClientCommands, ItalicIsDrawnSlantedInTheSameCell) {
    // ESC 4 1 "l", ESC 4 0 "l": the first cell slanted (its top to the
    // right of its bottom), the second upright; both 12 dots apart.
    for (const Settings &s : {Settings(), Common()}) {
        SCOPED_TRACE(velmora::sim::ProfileName(s.profile));
        const auto out = RunJob(B({0x1B, '4', 1}) + S("l") + B({0x1B, '4', '0'}) + S("l\n"), s);
        const Bitmap paper = OnlyPage(out);
        EXPECT_EQ(Skipped(out), 0u) << LogText(out);
        const Bitmap upright = SharedFonts().Glyph(velmora::sim::Typeface::Latin, 'l', 12, 24);
        EXPECT_EQ(Differences(paper, upright, 12, 0), 0);
        EXPECT_GT(Differences(paper, upright, 0, 0), 0);
        // Mean x of the ink in rows [y0, y1) of the cell at x0.
        auto mean_x = [&](int x0, int y0, int y1) {
            double sum = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < 12; ++x)
                    if (paper.Get(x0 + x, y)) sum += x, ++n;
            return n > 0 ? sum / n : -100.0;
        };
        // The top of the slanted letter lies further right of its bottom
        // than in the upright one.
        const double slanted = mean_x(0, 2, 9) - mean_x(0, 15, 22), straight = mean_x(12, 2, 9) - mean_x(12, 15, 22);
        EXPECT_GT(slanted - straight, 1.2);
    }
}

TEST(SimClientCommands, FeedsAfterTheLastCutMakeNoPicture) {
    const Bytes cut = B({0x1D, 'V', 0});
    const struct {
        const char *name;
        Bytes job;
        std::size_t pictures;
    } cases[] = {
        {"line feeds after the cut", S("A\n") + cut + S("\n\n\n"), 1},
        {"feed lines and a second cut", S("A\n") + cut + B({0x1B, 'd', 5}) + cut, 1},
        {"feed and cut with GS V 66", S("A\n") + cut + B({0x1D, 'V', 66, 40}), 1},
        {"text after the cut", S("A\n") + cut + S("\nB\n"), 2},
        {"no cut at all", S("A\n\n\n"), 1},
    };
    for (const auto &c : cases)
        for (const Settings &s : {Settings(), Common()}) {
            SCOPED_TRACE(c.name);
            const auto out = RunJob(c.job, s);
            EXPECT_EQ(out.pages.size(), c.pictures) << LogText(out);
            for (const auto &page : out.pages) EXPECT_FALSE(InkBox(page.image).Empty());
        }
}

TEST(SimClientCommands, BlockTakesTheAlignmentsClientsSend) {
    // BLOCK x,y,width,height,"font",rotation,x-mul,y-mul,space,alignment,"text":
    // one word of font 3 (16 dots a character) in a 400-dot box at x 0.
    const struct {
        const char *align;
        int left;             // where the word starts
        const char *assumed;  // what the log tells it assumed, if anything
    } cases[] = {{"0", 0, nullptr},        {"1", 0, nullptr},
                 {"2", 168, nullptr},      {"3", 336, nullptr},
                 {"L", 0, nullptr},        {"C", 168, nullptr},
                 {"R", 336, nullptr},      {"\"C\"", 168, nullptr},
                 {"center", 168, nullptr}, {"X", 0, "alignment \"X\" unknown: left assumed"}};
    for (const auto &c : cases)
        for (const Settings &s : {Settings(), Common()}) {
            SCOPED_TRACE(c.align);
            const auto out =
                RunJob(L("SIZE 50 mm,30 mm") + L("CLS") +
                           L(std::string("BLOCK 0,20,400,100,\"3\",0,1,1,0,") + c.align + ",\"WORD\"") + L("PRINT 1"),
                       s);
            const Box box = InkBox(OnlyPage(out));
            ASSERT_FALSE(box.Empty()) << LogText(out);
            EXPECT_NEAR(box.x0, c.left, 4) << LogText(out);
            EXPECT_EQ(Skipped(out), 0u) << LogText(out);
            if (c.assumed) EXPECT_NE(LogText(out).find(c.assumed), std::string::npos) << LogText(out);
        }
}

TEST(SimClientCommands, LabelSetUpCommandsAreTakenAndLogged) {
    // What label clients send around the drawing commands: each is taken
    // whole and logged, none draws anything.
    const char *const lines[] = {"SET CUTTER OFF", "SET TEAR ON",     "SET PEEL OFF", "SET GAP AUTO",
                                 "CODEPAGE 1252",  "DENSITY 8",       "SPEED 4",      "REFERENCE 0,0",
                                 "OFFSET 0 mm",    "SHIFT 0",         "SHIFT 0,0",    "COUNTRY 001",
                                 "GAP 2 mm,0",     "DIRECTION 1,0",   "REM a note",   "HOME",
                                 "SOUND 2,100",    "LIMITFEED 10 mm", "EOJ"};
    Bytes job = L("SIZE 40 mm,30 mm") + L("CLS");
    for (const char *line : lines) job = job + L(line);
    job = job + L("PRINT 1");
    const auto out = RunJob(job);
    EXPECT_EQ(Skipped(out), 0u) << LogText(out);
    EXPECT_EQ(out.log.size(), 3u + std::size(lines)) << LogText(out);
    EXPECT_TRUE(InkBox(OnlyPage(out)).Empty());
}

TEST(SimClientCommands, TheReadmeListsTheCommandTables) {
    // sim/README.md holds the output of `velmora-sim --commands` between
    // its two markers.
    std::string listed;
    ASSERT_EQ(Shell(std::string("'") + VELMORA_SIM_EXE + "' --commands", &listed), 0);
    const std::string readme = ReadFile(VELMORA_SIM_README);
    const std::string begin = "<!-- commands: generated by velmora-sim --commands -->\n",
                      end = "<!-- end of commands -->";
    const std::size_t a = readme.find(begin), b = readme.find(end);
    ASSERT_NE(a, std::string::npos) << "no command list in " << VELMORA_SIM_README;
    ASSERT_NE(b, std::string::npos);
    EXPECT_EQ(readme.substr(a + begin.size(), b - a - begin.size()), listed)
        << "sim/README.md's command list is not the printers' table: run velmora-sim --commands";
    // --help tells that the receipt profile does not turn labels.
    std::string help;
    ASSERT_EQ(Shell(std::string("'") + VELMORA_SIM_EXE + "' --help", &help), 0);
    EXPECT_NE(help.find("labels read upright unless DIRECTION says otherwise"), std::string::npos) << help;
}
