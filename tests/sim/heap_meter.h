// Heap use of the code under test: every operator new and delete of the
// test program is counted, so a test can state how much memory a job may
// hold at most (libraries that call malloc themselves are not counted).
#pragma once

#include <cstddef>

namespace simtest {

class HeapMeter {
public:
    // Starts measuring from the bytes in use now.
    HeapMeter();
    // Bytes in use now, beyond those at the start.
    long long Live() const;
    // The most bytes in use at any moment since the start, beyond those at
    // the start.
    long long Peak() const;

private:
    long long base_;
};

}  // namespace simtest
