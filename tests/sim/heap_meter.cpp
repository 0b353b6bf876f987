// Replaces the global operator new and delete of the test program with
// counting ones (malloc and free underneath, so the sanitizers still see
// every block).
#include "heap_meter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Memory held through operator new is tracked in two global atomics. Allocations add the block's
// size to the live total and raise the peak where needed, and releases subtract the same size. A
// HeapMeter only remembers the live total at its construction and reports differences from it.
// Construction also restarts the shared peak, so Peak covers the time since the latest meter was
// made.
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};

void Count(void *p) {
    // The usable size is counted, not the requested n, because Release can get the same figure
    // back from the pointer alone.
    const long long now = g_live += static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peak.load();
    // A failed exchange reloads peak, so the loop stops once this value or a higher one from
    // another thread is stored.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void *Allocate(std::size_t n, std::size_t align, bool nothrow) {
    // malloc(0) may return null, which would be taken for a failed allocation below.
    if (n == 0) n = 1;
    // The plain operators pass 0 and so take malloc. aligned_alloc gets n rounded up to a multiple
    // of align: 100 bytes at 64 become 128.
    void *p = align <= alignof(std::max_align_t) ? std::malloc(n)
                                                 : std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    Count(p);
    return p;
}

void Release(void *p) {
    if (!p) return;
    // The size has to be read while the block still exists, so before free.
    g_live -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
}  // namespace

namespace simtest {
HeapMeter::HeapMeter() : base_(g_live.load()) { g_peak = base_; }
long long HeapMeter::Live() const { return g_live.load() - base_; }
long long HeapMeter::Peak() const { return g_peak.load() - base_; }
}  // namespace simtest

void *operator new(std::size_t n) { return Allocate(n, 0, false); }
void *operator new[](std::size_t n) { return Allocate(n, 0, false); }
void *operator new(std::size_t n, const std::nothrow_t &) noexcept { return Allocate(n, 0, true); }
void *operator new[](std::size_t n, const std::nothrow_t &) noexcept { return Allocate(n, 0, true); }
void *operator new(std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void *operator new[](std::size_t n, std::align_val_t a) { return Allocate(n, static_cast<std::size_t>(a), false); }
void *operator new(std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void *operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t &) noexcept {
    return Allocate(n, static_cast<std::size_t>(a), true);
}
void operator delete(void *p) noexcept { Release(p); }
void operator delete[](void *p) noexcept { Release(p); }
void operator delete(void *p, std::size_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t) noexcept { Release(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { Release(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { Release(p); }
void operator delete(void *p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void *p, std::align_val_t) noexcept { Release(p); }
void operator delete(void *p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void *p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept { Release(p); }
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept { Release(p); }
