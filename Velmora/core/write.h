// Writing a whole buffer through a system call that may take only part of
// it at a time.
#pragma once
#include <cstddef>
#include <cstdint>

namespace velmora {

// What a `writeSome` below returns when the system call failed.
constexpr long long kWriteFailed = -1;

// Hands `size` bytes to `writeSome(const std::uint8_t *bytes, std::size_t
// count)`, which takes a prefix of at most `count` bytes and returns how
// many it took, or a negative value (kWriteFailed) when it failed.  It is called again
// for the rest until every byte is taken: at least once (so a zero-length
// write still reaches the system, which may refuse the handle), and with
// at most `maxChunk` bytes at a time.
//
// Returns true only when every byte was taken.  A failure, a call that
// took nothing of a nonempty piece (no progress, so no end in sight) and a
// count beyond what it was given all end the write with false: a short
// write is completed or reported, never counted as success.
template <class WriteSome>
bool WriteWhole(const void *data, std::size_t size, std::size_t maxChunk, WriteSome &&writeSome) {
    if (maxChunk == 0) return false;
    const auto *p = static_cast<const std::uint8_t *>(data);
    std::size_t left = size;
    do {
        const std::size_t piece = left < maxChunk ? left : maxChunk;
        const long long taken = writeSome(p, piece);
        if (taken < 0 || static_cast<unsigned long long>(taken) > piece) return false;
        if (taken == 0 && piece > 0) return false;
        p += taken;
        left -= static_cast<std::size_t>(taken);
    } while (left > 0);
    return true;
}

}  // namespace velmora
