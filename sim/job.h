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
Detected DetectLanguage(const std::uint8_t *data, std::size_t n, bool end);

// A job that starts with more blanks than this is a receipt job: the
// language is decided without waiting for the end of the blanks.
constexpr std::size_t kMaxLeadingBlanks = 4096;

class Job {
public:
    // Pages go to `pages` as they are printed; without one they are kept
    // in Output().pages.
    explicit Job(Printer &printer, PageHandler pages = {});
    ~Job();
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    // Takes the next bytes of the job and carries out every complete
    // command among them.
    void Feed(const void *data, std::size_t n);
    // No more bytes: incomplete commands are dropped and logged, the
    // pending receipt is printed.
    void Finish();

    // Bytes the printer answered since the last call (status answers).
    std::vector<std::uint8_t> TakeReplies();

    // The job may use the printer until `deadline`: then it stops reading
    // (between two commands) and Stopped() turns true; Finish still
    // prints what was printed before.
    void SetDeadline(Sink::Clock::time_point deadline) { sink_.SetDeadline(deadline); }
    // The job reads no further bytes: its time is up, or a command grew
    // past the printer's limit without an end in sight.
    bool Stopped() const { return stopped_; }

    JobOutput &Output() { return out_; }

private:
    // Picks the interpreter once the start of the job tells the language.
    bool Decide(bool end);
    void Run(bool end);
    // After parsing: the limit on waiting, the buffer, the end of the job.
    void Tidy(bool end);
    // Carries out the commands in data[0, n); returns the bytes used.
    std::size_t Parse(const std::uint8_t *data, std::size_t n, bool end);
    void Stop(const std::string &why);

    Printer &printer_;
    JobOutput out_;
    Sink sink_;
    std::vector<std::uint8_t> pending_;
    std::size_t start_ = 0;   // first unused byte of pending_
    std::size_t offset_ = 0;  // job offset of pending_[start_]
    std::size_t blanks_ = 0;  // leading blanks seen while the language is open
    std::size_t skip_ = 0;    // bytes still to come of a command dropped for its size
    std::unique_ptr<Interpreter> interpreter_;
    bool finished_ = false;
    bool stopped_ = false;
};

}  // namespace velmora::sim
