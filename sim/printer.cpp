/*
 * Encodes a printer condition as answer bytes, parses such a condition from text, keeps stored
 * files within a byte budget and collects the output of one job. A Status filled by ParseStatus
 * may carry a raw byte, which overrides the flags in all three encoders. A Sink writes through a
 * reference into its JobOutput, so that object must outlive it. Its capped, ended and timed-out
 * flags are never cleared, which ties one Sink to one job.
 */
#include "printer.h"

#include <cstdio>
#include <cstdlib>

namespace velmora::sim {

const char *ProfileName(Profile profile) { return profile == Profile::Common ? "common" : "own"; }

const char *LanguageName(Language language) {
    switch (language) {
    case Language::EscPos: return "escpos";
    case Language::Tspl: return "tspl";
    default: return "auto";
    }
}

std::uint8_t Status::EscPosByte() const {
    // The cast keeps only the low eight bits; ParseStatus admits 0 to 255, so a value from there
    // passes unchanged.
    if (raw >= 0) return static_cast<std::uint8_t>(raw);
    std::uint8_t b = 0;
    if (paper_near_end) b |= 0x03;
    if (paper_out) b |= 0x0C;
    if (cover_open) b |= 0x10;
    if (paper_jam) b |= 0x40;
    return b;
}

std::uint8_t Status::TsplByte() const {
    if (raw >= 0) return static_cast<std::uint8_t>(raw);
    std::uint8_t b = 0;
    if (cover_open) b |= 0x01;
    if (paper_jam) b |= 0x02;
    if (paper_out) b |= 0x04;
    if (ribbon_out) b |= 0x08;
    if (paused) b |= 0x10;
    return b;
}

std::uint8_t Status::RealtimeByte(int n, bool drawer_open) const {
    if (raw >= 0) return static_cast<std::uint8_t>(raw);
    std::uint8_t b = 0x12;  // bits 1 and 4 are always set
    // A missing ribbon does not count as offline, and a pause shows only here. With just the cover
    // open, n = 1 answers 0x12 | 0x08 = 0x1A and n = 2 answers 0x12 | 0x04 = 0x16.
    const bool offline = paper_out || cover_open || paper_jam || paused;
    switch (n) {
    case 1:
        if (offline) b |= 0x08;
        if (drawer_open) b |= 0x04;
        break;
    case 2:
        if (cover_open) b |= 0x04;
        if (paper_out) b |= 0x20;
        if (paper_jam) b |= 0x40;
        break;
    case 3:
        if (paper_jam) b |= 0x08;
        break;
    case 4:
        if (paper_near_end) b |= 0x0C;
        if (paper_out) b |= 0x60;
        break;
    default: break;
    }
    return b;
}

bool ParseStatus(const std::string &text, Status &out) {
    Status s;
    // The first character picks the form: "-1" has no leading digit, so it is tried as a word and
    // refused.
    if (!text.empty() && (text[0] >= '0' && text[0] <= '9')) {
        char *end = nullptr;
        // Base 0 follows the C prefixes: "0x0C" gives 12, but "010" is octal and gives 8. An
        // overflowing number comes back as LONG_MAX and fails the range check.
        long v = std::strtol(text.c_str(), &end, 0);
        if (*end != '\0' || v < 0 || v > 255) return false;
        s.raw = static_cast<int>(v);
        out = s;
        return true;
    }
    size_t at = 0;
    // The bound includes text.size() so that a trailing comma yields an empty last word, which is
    // refused like any unknown word; empty text fails the same way.
    while (at <= text.size()) {
        size_t comma = text.find(',', at);
        std::string word = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (word == "ready") {
        } else if (word == "paper-out") {
            s.paper_out = true;
        } else if (word == "paper-near-end") {
            s.paper_near_end = true;
        } else if (word == "cover-open") {
            s.cover_open = true;
        } else if (word == "paper-jam") {
            s.paper_jam = true;
        } else if (word == "ribbon-out") {
            s.ribbon_out = true;
        } else if (word == "paused") {
            s.paused = true;
        } else {
            return false;
        }
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    // Assigned only once every word is accepted, so a failed parse leaves the caller's status as
    // it was.
    out = s;
    return true;
}

std::size_t Memory::StoredBytes() const {
    std::size_t total = 0;
    for (const auto &[name, data] : files) total += name.size() + data.size();
    return total;
}

bool Memory::Store(const std::string &name, std::string data, std::size_t limit) {
    std::size_t others = StoredBytes();
    auto it = files.find(name);
    // A file about to be replaced gives its space back first, so only the difference in size
    // matters.
    if (it != files.end()) others -= name.size() + it->second.size();
    // The first test keeps the subtraction in the second from wrapping below zero. With limit 100,
    // 70 bytes in other files, a 4-byte name and 30 bytes of data, 70 > 66 refuses the file.
    if (name.size() + data.size() > limit || others > limit - name.size() - data.size()) return false;
    files[name] = std::move(data);
    return true;
}

Sink::Sink(JobOutput &out, const Settings &settings, PageHandler pages)
    : out_(out), max_lines_(settings.max_log_lines), max_bytes_(settings.max_log_bytes), pages_(std::move(pages)) {}

void Sink::Log(std::size_t offset, bool understood, const std::string &text) {
    // Counted before the cap is looked at, so the total stays right when lines are no longer
    // listed.
    if (!understood) ++out_.skipped;
    if (capped_) return;
    std::string line = std::to_string(offset) + (understood ? " ok " : " skip ") + text;
    if (out_.log.size() >= max_lines_ || log_bytes_ + line.size() > max_bytes_) {
        // This notice comes on top of both limits, so the log can hold one line more than
        // max_lines_.
        out_.log.push_back(std::to_string(offset) + " skip log full: further commands are not listed");
        capped_ = true;
        return;
    }
    log_bytes_ += line.size();
    out_.log.push_back(std::move(line));
}

void Sink::Emit(Page page) {
    if (pages_)
        pages_(page);
    else
        out_.pages.push_back(std::move(page));
}

void Sink::SetDeadline(Clock::time_point deadline) {
    has_deadline_ = true;
    deadline_ = deadline;
}

void Sink::EndJob(std::size_t offset, const std::string &why) {
    Log(offset, false, why + ": the rest of the job is not read");
    ended_ = true;
}

// Once true the result sticks and the clock is not read again; without a deadline it stays false.
bool Sink::TimeUp() {
    if (!time_up_ && has_deadline_ && Clock::now() >= deadline_) time_up_ = true;
    return time_up_;
}

std::string Printable(const std::uint8_t *data, std::size_t n, std::size_t limit) {
    std::string s;
    for (std::size_t i = 0; i < n && i < limit; ++i) {
        const std::uint8_t b = data[i];
        // The backslash is escaped too, so a literal "\x41" in the data cannot be mistaken for an
        // escaped byte. The limit counts input bytes, not the characters written.
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            s.push_back(static_cast<char>(b));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            s += hex;
        }
    }
    if (n > limit) s += "...";
    return s;
}

std::string Printable(const std::string &text, std::size_t limit) {
    return Printable(reinterpret_cast<const std::uint8_t *>(text.data()), text.size(), limit);
}

std::string Hex(const std::uint8_t *data, std::size_t n, std::size_t limit) {
    std::string s;
    for (std::size_t i = 0; i < n && i < limit; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", data[i]);
        if (!s.empty()) s.push_back(' ');
        s += hex;
    }
    if (n > limit) s += " ...";
    return s;
}

}  // namespace velmora::sim
