#include "job.h"

#include <cstring>
#include <string>

#include "escpos.h"
#include "tspl.h"

namespace velmora::sim {

namespace {
bool IsBlank(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

bool IsLabelWord(const std::string& word) {
    static const char* const kWords[] = {
        "SIZE", "GAP", "BLINE", "OFFSET", "SPEED", "DENSITY", "DIRECTION", "REFERENCE", "SHIFT",
        "CODEPAGE", "CLS", "FEED", "BACKFEED", "BACKUP", "FORMFEED", "HOME", "PRINT", "SOUND",
        "CUT", "LIMITFEED", "SELFTEST", "EOJ", "EOP", "DELAY", "SET", "BAR", "BOX", "ERASE",
        "REVERSE", "TEXT", "BARCODE", "QRCODE", "BITMAP", "PUTBMP", "PUTPCX", "DOWNLOAD", "KILL",
        "MOVE", "RUN", "FILES", "CIRCLE", "ELLIPSE", "BLOCK", "DMATRIX", "PDF417", "AZTEC",
        "MAXICODE", "INITIALPRINTER"};
    for (const char* w : kWords)
        if (word == w) return true;
    return false;
}
}  // namespace

Detected DetectLanguage(const std::uint8_t* p, std::size_t n, bool end) {
    std::size_t i = 0;
    while (i < n && IsBlank(p[i])) ++i;
    if (i == n) return end ? Detected::EscPos : Detected::Undecided;
    const std::size_t left = n - i;
    if (p[i] == 0x1B) {
        if (left >= 2 && p[i + 1] != '!') return Detected::EscPos;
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
        if (!((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) || word.size() >= 16) return Detected::EscPos;
        word.push_back(static_cast<char>(b));
    }
    if (!end) return Detected::Undecided;
    return IsLabelWord(word) ? Detected::Tspl : Detected::EscPos;
}

Job::Job(Printer& printer) : printer_(printer), sink_(out_, printer.settings.max_log_lines) {}

Job::~Job() = default;

void Job::Feed(const void* data, std::size_t n) {
    if (finished_ || n == 0) return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + n);
    out_.bytes += n;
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

void Job::Run(bool end) {
    if (!interpreter_) {
        Language language = printer_.settings.language;
        if (language == Language::Auto) {
            Detected d = DetectLanguage(pending_.data() + start_, pending_.size() - start_, end);
            if (d == Detected::Undecided) return;
            language = d == Detected::Tspl ? Language::Tspl : Language::EscPos;
        }
        out_.language = language;
        if (language == Language::Tspl)
            interpreter_ = std::make_unique<Tspl>(printer_, sink_);
        else
            interpreter_ = std::make_unique<EscPos>(printer_, sink_);
    }
    // Parse until it stops making progress; at the end everything goes.
    while (start_ < pending_.size()) {
        std::size_t used = interpreter_->Parse(pending_.data() + start_, pending_.size() - start_, offset_, end);
        if (used > pending_.size() - start_) used = pending_.size() - start_;
        start_ += used;
        offset_ += used;
        if (used == 0) break;
    }
    // A command still incomplete after max_pending_bytes is not waited for
    // any longer: it is dropped, so a host cannot make the printer hold an
    // unbounded amount.
    const std::size_t max_pending = printer_.settings.max_pending_bytes;
    if (!end && pending_.size() - start_ > max_pending) {
        sink_.Log(offset_, false, "command still incomplete after " + std::to_string(max_pending) +
                                      " bytes: dropped");
        const std::size_t used =
            interpreter_->Parse(pending_.data() + start_, pending_.size() - start_, offset_, true);
        (void)used;
        offset_ += pending_.size() - start_;
        start_ = pending_.size();
    }
    if (end && start_ < pending_.size()) {
        sink_.Log(offset_, false, "unused bytes at the end of the job: " +
                                      Hex(pending_.data() + start_, pending_.size() - start_));
        offset_ += pending_.size() - start_;
        start_ = pending_.size();
    }
    // Drop what is used once it is a large part of the buffer.
    if (start_ > 65536 && start_ * 2 > pending_.size()) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    if (end) interpreter_->Finish(offset_);
}

}  // namespace velmora::sim
