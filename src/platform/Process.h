#pragma once
// Process-level set-up that the session start-up needs on POSIX systems.

namespace platform {
// SIGINT and SIGTERM end the session through endGame; SIGPIPE is ignored so
// that a write to a reset peer gives an error instead of ending the process.
void installSignalHandlers();
// The socket library needs no start-up here; returns 0 (success) like WSAStartup.
int startSocketLibrary();
// Fills the buffer from the kernel's random source; never fails silently.
void randomBytes(void* buffer, unsigned long size);
} // namespace platform
