// Print-queue handles inside a platform transport.  Each platform defines
// its PrintQueue (handles.h), its OpenQueue and the three job steps below;
// print_queue.cpp finds a handle's queue in the table and runs them.  The
// platform's Write, Read, DiscardInput and Close hand every value in the
// queue-handle range here before anything else, so such a value never
// reaches a system call made for ports or sockets.
//
// A queue object runs one job at a time: it starts at the first write that
// carries bytes, takes every write whole, and ends at EndJob or Close.  A
// write that fails cancels the job (nothing of it is printed) and leaves
// the object ready for the next job.  A handle whose write ran out of time
// (HandleState::stalled) takes no more writes.
#pragma once
#include <cstddef>

#include "errors.h"
#include "handles.h"

namespace velmora::transport {

// Defined by each platform, each under the queue's own lock: the bytes
// whole into the job in progress (started first; a zero-length write starts
// none) with Write's results; the end of the job in progress with EndJob's
// results; the job in progress ended and the queue closed (a queue object
// is shut at the latest when it is destroyed).
int WriteToJob(PrintQueue &queue, const void *data, std::size_t size);
int FinishJob(PrintQueue &queue);
void ShutQueue(PrintQueue &queue);

namespace queue {

// transport::Write for a print-queue handle.
int Write(int printer, const void *data, std::size_t size);

// transport::Close for a print-queue handle: the job in progress ended,
// the queue closed, the handle forgotten.  1, or 0 for no open queue handle.
int Close(int printer);

// transport::Read for a print-queue handle: a spooler sends nothing back,
// so an open queue has no answer, at once (0).
inline int Read(int printer) { return StateOf(printer).queue ? 0 : kNotConnected; }

}  // namespace queue

}  // namespace velmora::transport
