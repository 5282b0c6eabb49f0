// The thread Qt paints with. Qt's raster painter hands the rows of a large
// fill (the list's background, a long scroll bar) to its global thread pool
// and waits until they are done. Left to itself the pool starts, as it needs
// them, up to one thread per processor, each with the default stack
// (RLIMIT_STACK: 8 MiB of address space) and a malloc arena of its own (up
// to 64 MiB more). Under a limit on the address space a machine with many
// processors cannot start them all, and the pool drops the task of a thread
// that did not start: the painter waits for it for ever, in the window's
// first paint.
#pragma once

namespace numora::platform {

// The painting thread's stack. What the pool runs (fills, conversions of
// image rows) keeps a few pixel buffers of some ten KiB on it: every window
// of the program paints as well with a stack of 32 KiB.
inline constexpr unsigned kPaintingThreadStack = 512u << 10;

// Gives the pool a single thread with a small stack, started now and kept
// for the whole run: its address space does not grow with the processors,
// and painting never has to start a thread later, when memory may have run
// short. One is enough: a window of this size paints no faster with more.
// False when no thread can start at all; nothing could then be painted
// (the first paint would wait for ever), so the program must end instead.
// Call before the first window shows; calling it again changes nothing.
bool PreparePaintingThreads();

}  // namespace numora::platform
