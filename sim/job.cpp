/*
 * Takes a job's bytes in pieces of whatever size, decides from the first ones which interpreter
 * reads them, and drives it. Feed parses straight from the caller's buffer when nothing is
 * waiting, otherwise through pending_, where an incomplete command stays until more bytes come.
 * offset_ moves with the bytes used or skipped, so log entries can name a position in the job.
 * Finish runs the same path with end set, which uses up the remainder and lets the interpreter
 * print what is pending. Once stopped_ is set, Feed still counts bytes but parses none.
 */
#include "job.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "escpos.h"
#include "tspl.h"

namespace velmora::sim {

namespace {
bool IsBlank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

bool IsLabelWord(const std::string &word) {
    static const char *const kWords[] = {
        "SIZE",   "GAP",      "BLINE",  "OFFSET",    "SPEED",    "DENSITY", "DIRECTION", "REFERENCE",
        "SHIFT",  "CODEPAGE", "CLS",    "FEED",      "BACKFEED", "BACKUP",  "FORMFEED",  "HOME",
        "PRINT",  "SOUND",    "CUT",    "LIMITFEED", "SELFTEST", "EOJ",     "EOP",       "DELAY",
        "SET",    "BAR",      "BOX",    "ERASE",     "REVERSE",  "TEXT",    "BARCODE",   "QRCODE",
        "BITMAP", "PUTBMP",   "PUTPCX", "DOWNLOAD",  "KILL",     "MOVE",    "RUN",       "FILES",
        "CIRCLE", "ELLIPSE",  "BLOCK",  "DMATRIX",   "PDF417",   "AZTEC",   "MAXICODE",  "INITIALPRINTER"};
    for (const char *w : kWords)
        if (word == w) return true;
    return false;
}
}  // namespace

Detected DetectLanguage(const std::uint8_t *p, std::size_t n, bool end) {
    std::size_t i = 0;
    while (i < n && IsBlank(p[i])) ++i;
    if (i == n) return end ? Detected::EscPos : Detected::Undecided;
    const std::size_t left = n - i;
    if (p[i] == 0x1B) {
        if (left >= 2 && p[i + 1] != '!') return Detected::EscPos;
        // ESC alone, or ESC ! without its third byte, can still become either language.
        if (left < 3) return end ? Detected::EscPos : Detected::Undecided;
        return (p[i + 2] == '?' || p[i + 2] == 'R') ? Detected::Tspl : Detected::EscPos;
    }
    if (p[i] == '~') {
        if (left < 2) return end ? Detected::EscPos : Detected::Undecided;
        return p[i + 1] == '!' ? Detected::Tspl : Detected::EscPos;
    }
    if (p[i] < 'A' || p[i] > 'Z') return Detected::EscPos;
    std::string word;
    for (std::size_t k = i; k < n; ++k) {
        const std::uint8_t b = p[k];
        if (IsBlank(b)) return IsLabelWord(word) ? Detected::Tspl : Detected::EscPos;
        // The 16-character cap bounds the wait on a long run of capitals; the longest listed word
        // has 14.
        if (!((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) || word.size() >= 16) return Detected::EscPos;
        word.push_back(static_cast<char>(b));
    }
    // SIZE at the end of the bytes so far is still open: the next byte may be a blank, which makes
    // it a label command, or a letter, which makes it another word.
    if (!end) return Detected::Undecided;
    return IsLabelWord(word) ? Detected::Tspl : Detected::EscPos;
}

Job::Job(Printer &printer, PageHandler pages) : printer_(printer), sink_(out_, printer.settings, std::move(pages)) {}

Job::~Job() = default;

void Job::Feed(const void *data, std::size_t n) {
    if (finished_ || n == 0) return;
    const std::size_t keep = printer_.settings.keep_job_bytes;
    if (out_.raw.size() < keep) {
        const auto *raw = static_cast<const std::uint8_t *>(data);
        out_.raw.insert(out_.raw.end(), raw, raw + std::min(n, keep - out_.raw.size()));
    }
    out_.bytes += n;
    if (stopped_) return;  // counted, not read
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    // The rest of a command dropped for its size is passed over as it comes.
    const std::size_t skipped = std::min(skip_, n);
    skip_ -= skipped;
    offset_ += skipped;
    bytes += skipped;
    n -= skipped;
    if (n == 0) return;
    if (interpreter_ && start_ == pending_.size()) {
        // Nothing is waiting: the commands are read straight from the
        // caller's bytes and only an incomplete one at the end is kept.
        pending_.clear();
        start_ = 0;
        const std::size_t used = Parse(bytes, n, false);
        // Stop has emptied pending_ for good, so a stopped job must not refill it. Otherwise the
        // rest starts at offset_, which Parse has already moved past the used bytes.
        if (!stopped_ && used < n) pending_.assign(bytes + used, bytes + n);
        Tidy(false);
        return;
    }
    pending_.insert(pending_.end(), bytes, bytes + n);
    Run(false);
}

void Job::Finish() {
    if (finished_) return;
    Run(true);
    finished_ = true;
}

std::vector<std::uint8_t> Job::TakeReplies() {
    std::vector<std::uint8_t> replies;
    replies.swap(out_.replies);
    return replies;
}

// Run may have handed Parse a pointer into pending_, and this frees that buffer, so Parse must
// leave data alone once it has called Stop.
void Job::Stop(const std::string &why) {
    if (!sink_.Ended()) sink_.EndJob(offset_, why);
    stopped_ = true;
    pending_.clear();
    pending_.shrink_to_fit();
    start_ = 0;
    skip_ = 0;
}

bool Job::Decide(bool end) {
    Language language = printer_.settings.language;
    if (language == Language::Auto) {
        // Blanks in front of the first command tell nothing: each is looked
        // at once, and after kMaxLeadingBlanks of them the job is a receipt.
        while (blanks_ < pending_.size() && blanks_ <= kMaxLeadingBlanks && IsBlank(pending_[blanks_])) ++blanks_;
        // Blanks are stepped over for the decision alone; they stay in pending_ and reach the
        // interpreter, which keeps offset_ right. The 4097th blank settles on receipt.
        Detected d = blanks_ > kMaxLeadingBlanks
                         ? Detected::EscPos
                         : DetectLanguage(pending_.data() + blanks_, pending_.size() - blanks_, end);
        if (d == Detected::Undecided) return false;
        language = d == Detected::Tspl ? Language::Tspl : Language::EscPos;
    }
    out_.language = language;
    const Settings &st = printer_.settings;
    if (language == Language::Tspl)
        out_.setup = std::string("commands: label; characters: CODEPAGE ") + printer_.memory.label.codepage;
    else
        out_.setup = std::string("commands: ") + ProfileName(st.profile) + "; characters: CP437, double-byte " +
                     st.double_byte + (st.profile == Profile::Own || st.double_byte_on ? " on" : " off until FS &");
    if (language == Language::Tspl)
        interpreter_ = std::make_unique<Tspl>(printer_, sink_);
    else
        interpreter_ = std::make_unique<EscPos>(printer_, sink_);
    return true;
}

std::size_t Job::Parse(const std::uint8_t *data, std::size_t n, bool end) {
    std::size_t at = 0;
    while (at < n && !stopped_) {
        if (sink_.Halted()) {
            Stop("the job's time is up");
            break;
        }
        std::size_t used = interpreter_->Parse(data + at, n - at, offset_, end);
        // If 300 bytes are left and the interpreter reports 1000 used, skip_ becomes 700 and the
        // following Feed calls discard that many.
        if (used > n - at) {
            // A command dropped for its size reaches beyond these bytes.
            skip_ = used - (n - at);
            used = n - at;
        }
        at += used;
        offset_ += used;
        // Nothing used means the next command is incomplete; going on would loop forever on the
        // same bytes.
        if (used == 0) break;
    }
    // The time may run out during the last command, after which the loop does not test again.
    if (!stopped_ && sink_.Halted()) Stop("the job's time is up");
    return at;
}

void Job::Run(bool end) {
    // With end set Decide succeeds, because DetectLanguage then gives no Undecided; Tidy can rely
    // on an interpreter at the end of the job.
    if (!stopped_ && !interpreter_ && !Decide(end)) return;
    if (!stopped_ && start_ < pending_.size()) {
        start_ += Parse(pending_.data() + start_, pending_.size() - start_, end);
        // Stop emptied pending_ and reset start_, but the bytes used were added to start_ after
        // that; this puts it back within the buffer.
        if (stopped_) start_ = pending_.size();
    }
    Tidy(end);
}

void Job::Tidy(bool end) {
    // A command without a declared length is waited for up to
    // max_command_bytes; past that nothing tells where it ends, so the
    // job ends there rather than read its data as commands.
    const std::size_t max_pending = printer_.settings.max_command_bytes;
    if (!end && !stopped_ && pending_.size() - start_ > max_pending)
        Stop("command still incomplete after " + std::to_string(max_pending) + " bytes");
    if (end && start_ < pending_.size()) {
        sink_.Log(offset_, false,
                  "unused bytes at the end of the job: " + Hex(pending_.data() + start_, pending_.size() - start_));
        offset_ += pending_.size() - start_;
        start_ = pending_.size();
    }
    // Drop what is used once it is a large part of the buffer; a buffer
    // grown for a large command is given back once it is used.
    if (start_ == pending_.size()) {
        pending_.clear();
        if (pending_.capacity() > (std::size_t{1} << 20)) pending_.shrink_to_fit();
        start_ = 0;
    } else if (start_ > 65536 && start_ * 2 > pending_.size()) {
        // Erasing moves the unused tail to the front, so it waits until the used part is over 64
        // KiB and more than half: at 70000 of 100000 it moves 30000 bytes.
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    if (end) {
        if (skip_ > 0)
            sink_.Log(
                offset_, false,
                "the job ended " + std::to_string(skip_) + " bytes before the end of the command skipped for its size");
        if (interpreter_) interpreter_->Finish(offset_);
    }
}

}  // namespace velmora::sim
