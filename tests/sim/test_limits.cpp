// What a job may cost the printer, whatever the host sends: memory held
// per job and from job to job, commands too large to take, and drawing
// that costs what lands on the label.  Heap use is counted by HeapMeter.
#include "sim_test_util.h"

#include <chrono>

#include "heap_meter.h"
#include "sim/fonts.h"

using namespace simtest;
using velmora::sim::Job;
using velmora::sim::Language;
using velmora::sim::Printer;
using velmora::sim::Settings;

namespace {

constexpr long long kMiB = 1 << 20;

// `pattern` repeated to `size` bytes.
Bytes Repeat(const std::string &pattern, std::size_t size) {
    Bytes b;
    b.reserve(size);
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(pattern[b.size() % pattern.size()]));
    return b;
}

void Add(Bytes &to, const Bytes &more) { to.insert(to.end(), more.begin(), more.end()); }

Bytes Page(const std::string &size = "SIZE 40mm,30mm") { return L(size) + L("DIRECTION 1") + L("CLS"); }

}  // namespace

TEST(SimBitmap, MagnifiedTurnedDrawingMatchesScaleThenTurnThenDraw) {
    const Bitmap src = Noise(7, 5, 11);
    for (int fx : {1, 3})
        for (int fy : {1, 2})
            for (int q = 0; q < 4; ++q)
                for (const auto &[x, y] : {std::pair{-5, -3}, {2, 1}, {20, 14}, {-40, 0}, {0, 30}}) {
                    SCOPED_TRACE(testing::Message() << fx << "x" << fy << " q" << q << " at " << x << "," << y);
                    Bitmap expected = Noise(24, 16, 3), got = expected;
                    expected.Draw(src.Scaled(fx, fy).Rotated(q), x, y);
                    got.DrawTransformed(src, fx, fy, q, x, y);
                    EXPECT_EQ(got.Dots(), expected.Dots());
                }
}

TEST(SimLimits, LabelPagesLeaveTheJobAsTheyArePrinted) {
    // A 600 mm label printed 20 times: every page goes out when it is
    // printed, so the job holds the label and one page, not twenty.
    Printer printer(Settings{}, SharedFonts());
    Bytes job = Page("SIZE 600 mm,600 mm") + L("BAR 10,10,100,100");
    for (int i = 0; i < 20; ++i) Add(job, L("PRINT 1"));
    const long long label = 4800LL * 4800;
    HeapMeter heap;
    int pages = 0;
    {
        Job j(printer, [&](const velmora::sim::Page &page) {
            ++pages;
            EXPECT_EQ(page.image.Width(), 4800);
            EXPECT_EQ(page.image.Height(), 4800);
        });
        j.Feed(job.data(), job.size());
        EXPECT_EQ(pages, 20);  // before the job has ended
        j.Finish();
        EXPECT_TRUE(j.Output().pages.empty());
    }
    EXPECT_LT(heap.Peak(), 3 * label);
}

TEST(SimLimits, AReceiptLineThatNeverWrapsStaysTheSizeOfOneLine) {
    // Every character is put back at position 0 (ESC $ 0 0): the line
    // never wraps and never ends until the job does.
    Settings s;
    s.max_log_lines = 100;
    Bytes job;
    for (int i = 0; i < 200000; ++i) Add(job, B({'A', 0x1B, '$', 0, 0}));
    Add(job, S("\n"));
    HeapMeter heap;
    const auto out = RunJob(job, s, 4096);
    EXPECT_LT(heap.Peak(), 2 * kMiB);
    EXPECT_EQ(OnlyPage(out).Dots(), OnlyPage(RunJob(S("A\n"))).Dots());
}

TEST(SimLimits, DownloadedFilesAndProgramsAreCappedAcrossJobs) {
    Printer printer(Settings{}, SharedFonts());
    const std::size_t cap = printer.settings.max_stored_bytes;
    const Bytes megabyte = Repeat("x", kMiB);
    auto total = [&] {
        std::size_t bytes = 0;
        for (const auto &[name, data] : printer.memory.files) bytes += name.size() + data.size();
        return bytes;
    };
    int refused = 0;
    for (int i = 0; i < 12; ++i) {
        const auto out = RunJobOn(printer, S("DOWNLOAD \"F" + std::to_string(i) + "\",1048576,") + megabyte + L(""));
        refused += LogText(out).find("file memory is full") != std::string::npos;
    }
    EXPECT_LE(total(), cap);
    EXPECT_EQ(refused, 12 - static_cast<int>(cap / (kMiB + 2)));
    // A program that outgrows the memory is not kept either.
    Bytes program = L("DOWNLOAD \"P.BAS\"");
    for (int i = 0; i < 20000; ++i) Add(program, L("TEXT 10,10,\"3\",0,1,1,\"" + std::string(500, 'p') + "\""));
    const auto out = RunJobOn(printer, program + L("EOP"));
    EXPECT_NE(LogText(out).find("EOP: program \"P.BAS\" is larger than the printer's file memory"), std::string::npos)
        << LogText(out).substr(0, 300);
    EXPECT_EQ(printer.memory.files.count("P.BAS"), 0u);
    EXPECT_LE(total(), cap);
    // Deleting a file makes room again.
    RunJobOn(printer, L("KILL \"F0\""));
    RunJobOn(printer, S("DOWNLOAD \"NEW\",1048576,") + megabyte + L(""));
    EXPECT_EQ(printer.memory.files.count("NEW"), 1u);
    EXPECT_LE(total(), cap);
}

TEST(SimLimits, TheGlyphCacheIsCappedInBytes) {
    velmora::sim::Fonts fonts(velmora::sim::DefaultFontFiles());
    HeapMeter heap;
    // 150 different characters in 400 x 400 dot cells: 24 MB of dots.
    for (char32_t c = 0x4E00; c < 0x4E00 + 150; ++c) fonts.Glyph(velmora::sim::Typeface::Cjk, c, 400, 400);
    EXPECT_LE(fonts.CacheBytes(), velmora::sim::Fonts::kDefaultCacheBytes);
    EXPECT_LT(heap.Live(), velmora::sim::Fonts::kDefaultCacheBytes + kMiB);
}

TEST(SimLimits, TheLanguageOfAJobOfBlanksIsToldAfterABoundedLook) {
    // A megabyte of tabs, arriving in pieces: the job is told to be a
    // receipt job long before its end, and the blanks are not kept.
    Settings s;
    s.max_log_lines = 100;
    Printer printer(s, SharedFonts());
    const Bytes tabs(4096, '\t');
    HeapMeter heap;
    Job job(printer);
    for (int i = 0; i < 256; ++i) job.Feed(tabs.data(), tabs.size());
    EXPECT_EQ(job.Output().language, Language::EscPos);
    EXPECT_LT(heap.Peak(), 256 * 1024);
    job.Finish();
}

TEST(SimLimits, ARunOfStrayBytesIsNotHeldUntilItEnds) {
    Settings s;
    s.language = Language::EscPos;
    s.max_log_lines = 100;
    const Bytes job = Bytes(kMiB, 0x00) + S("H\n");
    HeapMeter heap;
    const auto out = RunJob(job, s, 4096);
    EXPECT_LT(heap.Peak(), 256 * 1024);
    EXPECT_NE(LogText(out).find("skip stray control bytes 00 00"), std::string::npos);
}

TEST(SimLimits, ACommandTooLargeIsSkippedByItsDeclaredLength) {
    // The data of every command below is more than the printer takes.  It
    // is passed over as it arrives: what its bytes would mean as commands
    // is never carried out, and the command after it is.
    Settings s;
    s.max_command_bytes = 64 * 1024;
    const struct {
        const char *name;
        Bytes command;
        std::size_t data;     // declared data length
        std::string pattern;  // the data: commands, were it read as such
        Bytes after;
        std::size_t pages;  // printed by the job
        const char *logged;
    } cases[] = {
        {"GS v 0", B({0x1D, 0x76, 0x30, 0, 0, 1, 0, 4}), 256 * 1024, "X\n", S("after\n"), 1,
         "0 skip GS v 0 0: 262152 bytes, more than the printer takes (65536): skipped"},
        {"GS *", B({0x1D, 0x2A, 0xFF, 0xFF}), 255 * 255 * 8, "X\n", S("after\n"), 1,
         "0 skip GS * 255 255: 520204 bytes, more than the printer takes (65536): skipped"},
        {"BITMAP", Page() + S("BITMAP 0,0,256,1024,0,"), 256 * 1024, "PRINT 1\r\n", L("PRINT 1"), 1,
         "skip BITMAP 0,0,256,1024,0, + 262144 bytes: more than the printer takes (65536): skipped"},
        {"DOWNLOAD", S("DOWNLOAD \"F.TXT\",262144,"), 256 * 1024, "PRINT 1\r\n", Page() + L("PRINT 1"), 1,
         "0 skip DOWNLOAD \"F.TXT\",262144: larger than the printer's file memory"},
    };
    for (const auto &c : cases)
        for (std::size_t piece : {std::size_t{0}, std::size_t{4096}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            Printer printer(s, SharedFonts());
            const Bytes job = c.command + Repeat(c.pattern, c.data) + c.after;
            HeapMeter heap;
            const auto out = RunJobOn(printer, job, piece);
            const std::string log = LogText(out);
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
            EXPECT_EQ(out.pages.size(), c.pages) << log;
            EXPECT_LT(log.size(), 2000u) << log.substr(0, 2000);
            EXPECT_EQ(printer.memory.files.count("F.TXT"), 0u);
            if (piece) EXPECT_LT(heap.Peak(), 8 * kMiB);
        }
}

TEST(SimLimits, ACommandWhoseEndCannotBeToldEndsTheJob) {
    Settings s;
    s.max_command_bytes = 64 * 1024;
    const struct {
        const char *name;
        Bytes job;
        const char *logged;
    } cases[] = {
        // No declared length and no end within the limit (arriving in
        // pieces: the printer waits for the rest).
        {"endless line", Page() + S("TEXT 10,10,\"3\",0,1,1,\"") + Repeat("PRINT 1 ", 128 * 1024) + L("\""),
         "skip command still incomplete after 65536 bytes: the rest of the job is not read"},
        // A picture of a negative size has no length at all.
        {"negative BITMAP", Page() + S("BITMAP 0,0,-2,4,0,") + Repeat("PRINT 1\r\n", 4096),
         "skip BITMAP 0,0,-2,4,0,: bad picture size, no telling where its data ends: the rest of the job is not read"},
    };
    for (const auto &c : cases)
        for (std::size_t piece : {std::size_t{1000}, std::size_t{4096}}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const auto out = RunJob(c.job + L("PRINT 1"), s, piece);
            EXPECT_NE(LogText(out).find(c.logged), std::string::npos) << LogText(out);
            EXPECT_TRUE(out.pages.empty()) << LogText(out);
        }
}

TEST(SimLimits, AnOverlongLabelLineIsSkippedToItsEnd) {
    // A line with no end within a megabyte: what follows the first
    // megabyte is still part of it, not a command.
    const std::size_t longest = 1 << 20;
    const Bytes line = S("SOUND ") + Repeat("5", longest - 6) + S("PRINT 1");
    for (std::size_t piece : {std::size_t{0}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        const auto out = RunJob(Page() + line + L("") + L("BAR 0,0,8,8") + L("PRINT 1"), {}, piece);
        EXPECT_NE(LogText(out).find("skip command line longer than 1048576 bytes: skipped up to its end"),
                  std::string::npos);
        ASSERT_EQ(out.pages.size(), 1u) << LogText(out);
        EXPECT_EQ(out.pages[0].image.CountBlack(), 64);
    }
}

TEST(SimLimits, AJobStopsReadingAtItsDeadline) {
    Printer printer(Settings{}, SharedFonts());
    Job job(printer);
    const Bytes first = Page() + L("BAR 0,0,8,8") + L("PRINT 1");
    job.Feed(first.data(), first.size());
    EXPECT_FALSE(job.Stopped());
    job.SetDeadline(std::chrono::steady_clock::now());
    const Bytes second = L("PRINT 1");
    job.Feed(second.data(), second.size());
    EXPECT_TRUE(job.Stopped());
    job.Finish();
    EXPECT_EQ(job.Output().pages.size(), 1u);
    EXPECT_NE(LogText(job.Output()).find("skip the job's time is up: the rest of the job is not read"),
              std::string::npos);
}

TEST(SimLimits, LargeTurnedTextCostsWhatLandsOnTheLabel) {
    // Twenty lines of 3000 characters of 32 x 48 dots magnified 10 x 10
    // and turned: whole, each would be 327680 x 480 dots.
    Bytes job = Page("SIZE 100 mm,100 mm");
    for (int i = 0; i < 20; ++i) Add(job, L("TEXT 400,400,\"5\",90,10,10,\"" + std::string(3000, 'W') + "\""));
    HeapMeter heap;
    const auto out = RunJob(job + L("PRINT 1"));
    EXPECT_LT(heap.Peak(), 8 * kMiB);
    const Bitmap label = OnlyPage(out);
    EXPECT_GT(InkIn(label, 0, 0, 401, 800), 20000);
    EXPECT_EQ(InkIn(label, 401, 0, 399, 800), 0);
}

TEST(SimLimits, TextCutByTheLabelEdgeIsThePartOfTheWholeText) {
    // The same TEXT on a small label and, moved into the middle, on a
    // large one: the small label shows exactly its part of the large one.
    const int W = 100, H = 80, at = 300;
    for (const char *font : {"\"3\",%d,3,2", "\"0\",%d,14,14"})
        for (int rotation : {0, 90, 180, 270})
            for (int align : {1, 2, 3})
                for (const auto &pos : {std::pair{-50, -20}, {30, 40}, {90, 70}, {150, 60}}) {
                    const int x = pos.first, y = pos.second;
                    char f[32];
                    std::snprintf(f, sizeof f, font, rotation);
                    SCOPED_TRACE(testing::Message() << f << " align " << align << " at " << x << "," << y);
                    auto text = [&](int dx, int dy) {
                        return L("TEXT " + std::to_string(x + dx) + "," + std::to_string(y + dy) + "," + f + "," +
                                 std::to_string(align) + ",\"Ag12\"") +
                               L("PRINT 1");
                    };
                    const Bitmap small = OnlyPage(RunJob(Page("SIZE 100 dot,80 dot") + text(0, 0)));
                    const Bitmap large = OnlyPage(RunJob(Page("SIZE 800 dot,800 dot") + text(at, at)));
                    ASSERT_GT(large.CountBlack(), 0);
                    EXPECT_EQ(small.Dots(), large.Cropped(at, at, W, H).Dots());
                }
}
