#include "net/Server.h"

#include "core/Log.h"
#include "net/ServerWorld.h"

CommandQueue<ServerWorld> serverCommandQueue;

int startServer() {
    Log::error("The dedicated server is not available in this build yet.");
    return 1;
}

void serverInit() { Log::error("The server set-up is not available in this build yet."); }
