// The boundary between the library and its callers.  Every export runs its
// body through Guard, so no C++ exception ever reaches the caller, whatever
// the caller's language or runtime: an exception there would end the
// caller's process.
#pragma once
#include <new>
#include <stdexcept>

#include "errors.h"

namespace velmora {

// Runs `body` and returns its result; when it throws, returns `noMemory`
// for a failed allocation (std::bad_alloc, or std::length_error for a size
// no buffer can have) and `other` for any other exception.
template <class Result, class Body>
Result Guard(Body &&body, Result noMemory, Result other) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return noMemory;
    } catch (const std::length_error &) {
        return noMemory;
    } catch (...) {
        return other;
    }
}

// Exports whose results are error codes: kNoMemory when memory ran out,
// kNotConnected for anything else (nothing was sent, nothing was opened).
template <class Body>
int GuardCode(Body &&body) noexcept {
    return Guard<int>(body, kNoMemory, kNotConnected);
}

// Exports that report any failure as 0.
template <class Body>
int GuardFlag(Body &&body) noexcept {
    return Guard<int>(body, 0, 0);
}

}  // namespace velmora
