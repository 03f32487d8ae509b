#pragma once
// The dedicated server proper and its interactive console set-up.
#include "core/CommandQueue.h"

class ServerWorld;

// Work for the server's main thread, the only one that touches the world:
// the connection threads add to it, the main loop drains it.
extern CommandQueue<ServerWorld> serverCommandQueue;

// Runs the dedicated server until it is stopped; returns the exit code.
int startServer();
// The interactive console set-up of a dedicated server ("--init"). It reads
// its answers from standard input, a terminal or a pipe; false when the input
// ended before the set-up was complete (nothing half-made is left).
bool serverInit();
