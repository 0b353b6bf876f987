// One job: the bytes of one connection (or one file), told apart as
// receipt or label language by how they start, fed to the matching
// interpreter as they arrive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "interpreter.h"
#include "printer.h"

namespace velmora::sim {

enum class Detected { Undecided, EscPos, Tspl };

// Looks at the start of a job.  A label job starts (after blanks and line
// ends) with a known label command word followed by a blank or line end,
// with the status query <ESC>!? or reset <ESC>!R, or with "~!".  Anything
// else is a receipt job.  Undecided while the bytes seen so far could
// still start either, unless `end`.
Detected DetectLanguage(const std::uint8_t* data, std::size_t n, bool end);

class Job {
public:
    explicit Job(Printer& printer);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Takes the next bytes of the job and carries out every complete
    // command among them.
    void Feed(const void* data, std::size_t n);
    // No more bytes: incomplete commands are dropped and logged, the
    // pending receipt is printed.
    void Finish();

    // Bytes the printer answered since the last call (status answers).
    std::vector<std::uint8_t> TakeReplies();

    JobOutput& Output() { return out_; }

private:
    void Run(bool end);

    Printer& printer_;
    JobOutput out_;
    Sink sink_;
    std::vector<std::uint8_t> pending_;
    std::size_t start_ = 0;   // first unused byte of pending_
    std::size_t offset_ = 0;  // job offset of pending_[start_]
    std::unique_ptr<Interpreter> interpreter_;
    bool finished_ = false;
};

}  // namespace velmora::sim
