// The common shape of the two command interpreters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora::sim {

class Interpreter {
public:
    virtual ~Interpreter() = default;
    // Carries out the commands at the start of data[0, n), whose first byte
    // is byte `offset` of the job.  Returns how many bytes it used.  It stops
    // in front of a command that is not complete yet, unless `end` says no
    // more bytes will come: then it uses everything (an incomplete command
    // is logged and dropped).
    virtual std::size_t Parse(const std::uint8_t *data, std::size_t n, std::size_t offset, bool end) = 0;
    // The job has ended: print what is pending.
    virtual void Finish(std::size_t offset) = 0;
};

}  // namespace velmora::sim
