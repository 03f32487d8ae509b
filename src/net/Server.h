#pragma once
// The dedicated server proper and its interactive console set-up.

// Runs the dedicated server until it is stopped; returns the exit code.
int startServer();
// The interactive console set-up of a dedicated server ("--init").
void serverInit();
