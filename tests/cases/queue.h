// Print queues: the names uniOpenPrinterQueue refuses before any spooler
// is asked, and jobs printed one after another through one queue handle.
// The native tests run the jobs over the recording transport; the Windows
// tests through the real spooler of Wine into a file, the POSIX tests
// through a CUPS server into a file.
#pragma once
#include <string>
#include <vector>

#include "common.h"
#include "label.h"

namespace cases {

// A name and whether the library refuses it (VELMORA_ERR_ARGUMENT, nothing
// asked of the spooler); an accepted name reaches the spooler unchanged.
struct QueueName {
    const char *what;
    bool null;
    std::string name;
    bool refused;
    const char *Pointer() const { return null ? nullptr : name.c_str(); }
};

inline const std::vector<QueueName> &QueueNames() {
    static const std::vector<QueueName> names = {
        {"null", true, "", true},
        {"empty", false, "", true},
        {"256 bytes", false, std::string(256, 'Q'), true},
        {"a tab", false, "Front\tDesk", true},
        {"a line end", false, "Front\n", true},
        {"DEL", false, "Front\x7F", true},
        {"255 bytes", false, std::string(255, 'Q'), false},
        {"blanks", false, "Front Desk 2", false},
        {"UTF-8", false, "\xE5\x89\x8D\xE5\x8F\xB0", false},
    };
    return names;
}

// One call on a queue handle: its result and the bytes it adds to the job.
struct QueueCall {
    const char *what;
    int (*call)(int printer);
    int result;
    Bytes sent;
};

// Every byte value, in order: a spooler that rewrote any (line ends, a
// NUL) would show here.
inline const Bytes kAllByteValues = [] {
    Bytes b;
    for (int i = 0; i < 256; ++i) b.push_back(static_cast<std::uint8_t>(i));
    return b;
}();

// Jobs through one handle.  Each ends with uniEndPrintJob, the last with
// uniClose: the spooler gets exactly these bytes, one job each.
inline const std::vector<std::vector<QueueCall>> &QueueJobs() {
    static const std::vector<std::vector<QueueCall>> jobs = [] {
        std::vector<std::vector<QueueCall>> all;
        all.push_back({
            {"SetAlignment 1", [](int h) { return SetAlignment(h, 1); }, kSent, B({0x1B, 0x61, 0x01})},
            {"uniWrite text", [](int h) { return uniWrite(h, "Queue job 1\n", 12); }, kSent, B("Queue job 1\n")},
            {"CutPaper", [](int h) { return CutPaper(h, 0, 0); }, kSent, B({0x1D, 0x56, 0x00})},
        });
        std::vector<QueueCall> label;
        for (const Command &c : LabelJob()) label.push_back({c.what, c.call, kSent, c.sent});
        all.push_back(label);
        all.push_back({
            {"uniWrite every byte", [](int h) { return uniWrite(h, kAllByteValues.data(), 256); }, kSent,
             kAllByteValues},
            // The request goes into the job; a spooler sends no answer back,
            // and the export says so at once.
            {"uniReadRealTimeStatus",
             [](int h) {
                 unsigned char status = 0;
                 unsigned int flags = 0;
                 return uniReadRealTimeStatus(h, 1, &status, &flags);
             },
             0, B({0x10, 0x04, 0x01})},
            {"PrintWithFeed", [](int h) { return PrintWithFeed(h, 255); }, kSent, B({0x1B, 0x4A, 0xFF})},
        });
        return all;
    }();
    return jobs;
}

// The bytes of a job.
inline Bytes JobBytes(const std::vector<QueueCall> &job) {
    Bytes out;
    for (const QueueCall &c : job) out.insert(out.end(), c.sent.begin(), c.sent.end());
    return out;
}

}  // namespace cases
