#pragma once
// Process-level set-up that the session start-up needs on POSIX systems.
#include <string>

namespace platform {
// SIGPIPE is ignored so that a write to a reset peer gives an error instead of
// ending the process. SIGINT and SIGTERM keep their default action: they end a
// developer-tool command or the console set-up at once; the loops that watch
// `running` turn them into endGame while they run (EndGameOnInterrupt).
void installSignalHandlers();
// The socket library needs no start-up here; returns 0 (success) like WSAStartup.
int startSocketLibrary();
// Fills the buffer from the kernel's random source; never fails silently.
void randomBytes(void* buffer, unsigned long size);
// The absolute path of the running program's file; empty when it cannot be told.
std::string executablePath();
// Hands the allocator's whole free pages back to the system, in every arena
// (glibc keeps them otherwise, however long they stay free).
void returnFreeMemory();
// For a long-running host: blocks of 1 MB and more get mappings of their own,
// and free memory above 4 MB at the top of an arena goes back at once. The
// allocator would otherwise raise both bounds to the largest block freed,
// and each worker thread's arena would keep that much for good.
void boundAllocatorRetention();
// Gives the calling thread the lowest scheduling weight short of idle
// (nice 19): it still runs whenever a core is free, and takes little from
// threads of normal weight when none is. False when the system refused.
bool lowerThreadPriority();
} // namespace platform
