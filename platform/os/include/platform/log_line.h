#pragma once
// One line to the process's standard error that never waits.
//
// Standard error may be a terminal paused with Ctrl+S, a pipe or FIFO that
// nobody reads, or a log reader that stalls: a plain write blocks then, and
// the window thread with it (traces stop, SIGTERM is never handled). Here a
// line is written only as far as it can be at once: a pipe, FIFO or terminal
// is written through a non-blocking descriptor of its own (the one the
// process shares with others keeps its flags), a socket (the desktop
// session's journal) with a non-blocking send, a file as it is.
//
// A line that cannot be written at once is dropped and counted; the next
// line that can be written says how many were dropped before it. A line that
// was written in part is finished first, before anything else is written.
// Safe from any thread.

#include <cstdint>
#include <string_view>

namespace plat {

// Writes text and a line end to standard error. True when the line went out
// whole, false when it was dropped (or is still being finished).
bool WriteLogLine(std::string_view text);

// Lines WriteLogLine dropped so far in this process.
std::uint64_t DroppedLogLines();

// Writes to this descriptor in place of standard error (-1: standard error
// again); for tests.
void SetLogDescriptor(int fd);

}  // namespace plat
