// Allocation failures on demand: replaces the global allocation functions
// of the test program that includes this header (include it in exactly one
// source file), so a test can make a chosen allocation fail inside real
// library code.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <new>

namespace failing_allocator {

inline thread_local long failAt = -1;     // counted allocations left before one fails; negative: none fails
inline thread_local bool failed = false;  // whether the armed failure happened
// Which allocations count (null: all of them); a test double's own
// allocations can be left out this way.
inline bool (*counts)() = nullptr;

inline void *Allocate(std::size_t size) {
    if (failAt >= 0 && (counts == nullptr || counts()) && failAt-- == 0) {
        failed = true;
        throw std::bad_alloc();
    }
    if (void *p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

// Fails the `n`th counted allocation (0: the first) made while it lives.
struct FailAllocation {
    explicit FailAllocation(long n) {
        failed = false;
        failAt = n;
    }
    ~FailAllocation() { failAt = -1; }
};

}  // namespace failing_allocator

void *operator new(std::size_t size) { return failing_allocator::Allocate(size); }
void *operator new[](std::size_t size) { return failing_allocator::Allocate(size); }
void *operator new(std::size_t size, const std::nothrow_t &) noexcept {
    try {
        return failing_allocator::Allocate(size);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}
void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept { return operator new(size, tag); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }
