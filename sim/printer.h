// The virtual printer: its settings, what it remembers between jobs, and
// what one job produces (pictures, status answers, the job log).
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "fonts.h"

namespace velmora::sim {

enum class Language { Auto, EscPos, Tspl };
const char *LanguageName(Language language);

// Which receipt command set the printer follows: this kit's own (the
// default) or the common one widely used clients send.  Where the two
// give one command different meanings (ESC - , ESC V, GS W, ...) the
// profile decides; commands only one of them has work in both.
enum class Profile { Own, Common };
const char *ProfileName(Profile profile);

// The condition the status answers report.  `raw` >= 0 replaces both
// answers by that byte.
struct Status {
    bool paper_out = false;
    bool paper_near_end = false;
    bool cover_open = false;
    bool paper_jam = false;
    bool ribbon_out = false;
    bool paused = false;
    int raw = -1;

    // Answer to the receipt status request (ESC v): bits 0-1 paper near
    // end, bits 2-3 paper out, bit 4 cover open, bit 6 paper jam.
    std::uint8_t EscPosByte() const;
    // Answer to the label status query (<ESC>!?): bit 0 head/cover open,
    // bit 1 paper jam, bit 2 paper out, bit 3 ribbon out, bit 4 paused.
    std::uint8_t TsplByte() const;
    // Real-time status (DLE EOT n, n = 1..4) in the common ESC/POS layout:
    // bits 1 and 4 always set; n 1: bit 2 drawer signal, bit 3 offline;
    // n 2: bit 2 cover open, bit 3 paper fed by button (never), bit 5
    // paper out, bit 6 an error; n 3: bit 3 cutter error (jam), bits 5
    // and 6 (unrecoverable, auto-recoverable) never; n 4: bits 2-3 paper
    // near end, bits 5-6 paper out.
    std::uint8_t RealtimeByte(int n, bool drawer_open = false) const;
};

// Parses "ready", a comma-separated list of "paper-out", "paper-near-end",
// "cover-open", "paper-jam", "ribbon-out", "paused", or a number ("0x0C",
// "12") that both languages then answer.  False for anything else.
bool ParseStatus(const std::string &text, Status &out);

struct Settings {
    int receipt_width = 576;  // dots: 576 (80 mm paper) or 384 (58 mm)
    Language language = Language::Auto;
    Profile profile = Profile::Own;
    // The double-byte table of the receipt printer (an iconv name: GBK,
    // GB18030 or BIG5).  With the common profile, giving it (--double-byte)
    // turns double-byte characters on from the start of every job.
    std::string double_byte = "GBK";
    bool double_byte_on = false;
    // How long a drawer kick shows in the drawer bit of the status answers.
    int drawer_ms = 1000;
    Status status;
    int label_pitch = 240;           // dots from one label to the next (ESC i)
    int max_receipt_rows = 40000;    // 5 m of paper; further rows are dropped
    int max_label_side = 4800;       // 600 mm
    int max_labels_per_print = 100;  // files written for one PRINT
    std::size_t max_log_lines = 100000;
    std::size_t max_log_bytes = std::size_t{16} << 20;  // of log text per job
    // The largest data a command may bring (a picture, a downloaded file;
    // the largest sensible picture is a few megabytes).  A command that
    // declares more is logged and skipped by its declared length; one
    // without a declared length (a label command line) still incomplete
    // after this many bytes ends the job.
    std::size_t max_command_bytes = std::size_t{16} << 20;
    // Files and programs stored by DOWNLOAD, names included, kept from job
    // to job: a download that does not fit is refused.
    std::size_t max_stored_bytes = std::size_t{8} << 20;
    // Bytes of every job kept as they came (for the live view; 0: none).
    std::size_t keep_job_bytes = 0;
};

// Label page set-up; the printer keeps it from job to job like a real one.
struct LabelSetup {
    int width = 320;   // dots (40 mm)
    int height = 240;  // dots (30 mm)
    std::string gap = "2 mm,0 mm";
    // Until a DIRECTION says otherwise labels read upright in the picture,
    // whatever the receipt command set.
    int direction = 1;
    bool mirror = false;
    int ref_x = 0, ref_y = 0;
    int shift_x = 0, shift_y = 0;
    std::string codepage = "437";
};

struct Memory {
    bool has_logo = false;
    Bitmap logo;                               // downloaded bit image (GS *)
    std::map<std::string, std::string> files;  // files stored by DOWNLOAD
    LabelSetup label;
    // Until when the drawer signal reads "open" after a drawer kick.
    std::chrono::steady_clock::time_point drawer_until{};
    // Graphics stored in the print buffer (GS ( L function 112).
    bool has_buffer_graphics = false;
    Bitmap buffer_graphics;

    // Bytes the stored files take, names included.
    std::size_t StoredBytes() const;
    // Stores `data` as file `name` (replacing a file of that name) when it
    // fits within `limit` bytes of storage; false, and nothing changed,
    // when it does not.
    bool Store(const std::string &name, std::string data, std::size_t limit);
};

class Printer {
public:
    Printer(const Settings &settings, Fonts &fonts) : settings(settings), fonts(fonts) {}
    Settings settings;
    Fonts &fonts;
    Memory memory;
};

struct Page {
    enum class Kind { Receipt, Label } kind = Kind::Receipt;
    Bitmap image;
    long long copies = 1;  // labels: sets x copies of PRINT
};

struct JobOutput {
    Language language = Language::Auto;
    std::vector<std::string> log;  // one line per command
    std::size_t skipped = 0;       // commands not understood
    std::vector<Page> pages;
    std::vector<std::uint8_t> replies;  // bytes answered to the host
    std::size_t bytes = 0;              // job length
    std::vector<std::uint8_t> raw;      // its first Settings::keep_job_bytes bytes
    std::string setup;                  // command set and character tables, for the log header
};

// Takes every page as soon as it is printed (to write it out), so that a
// job does not keep its pages.
using PageHandler = std::function<void(const Page &)>;

// What an interpreter writes to: the log, the pages, the answers.
class Sink {
public:
    using Clock = std::chrono::steady_clock;
    // Pages go to `pages`, or, without one, into out.pages.
    Sink(JobOutput &out, const Settings &settings, PageHandler pages = {});
    // "<offset> ok <text>" or "<offset> skip <text>".
    void Log(std::size_t offset, bool understood, const std::string &text);
    void Reply(std::uint8_t byte) { out_.replies.push_back(byte); }
    void Emit(Page page);

    // The job may run until `deadline`; TimeUp tells when it has passed.
    void SetDeadline(Clock::time_point deadline);
    bool TimeUp();
    // An interpreter that cannot tell where a command ends ends the job:
    // no further byte of it is read.
    void EndJob(std::size_t offset, const std::string &why);
    bool Ended() const { return ended_; }
    // Interpreters stop between two commands when the time is up or the
    // job has ended.
    bool Halted() { return ended_ || TimeUp(); }

private:
    JobOutput &out_;
    std::size_t max_lines_, max_bytes_;
    std::size_t log_bytes_ = 0;
    bool capped_ = false;
    PageHandler pages_;
    bool has_deadline_ = false;
    bool time_up_ = false;
    bool ended_ = false;
    Clock::time_point deadline_;
};

// Printable rendering of command bytes for the log: ASCII as is, other
// bytes as \xNN, cut after `limit` bytes with "...".
std::string Printable(const std::uint8_t *data, std::size_t n, std::size_t limit = 64);
std::string Printable(const std::string &text, std::size_t limit = 64);
std::string Hex(const std::uint8_t *data, std::size_t n, std::size_t limit = 16);

}  // namespace velmora::sim
