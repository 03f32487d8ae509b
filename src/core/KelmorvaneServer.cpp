/*
 * Prepares the "server" folder, then either starts the server when no command is given or carries
 * out the one command it knows. Failures are returned as exit code 1.
 */
#include "core/KelmorvaneServer.h"

#include <filesystem>
#include <iostream>

#include "blocks/BlockRegistry.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "net/Server.h"

int KelmorvaneServer::run() {
    std::error_code error;
    std::filesystem::create_directories("server", error);
    // A file of that name may leave the error code unset, so the directory check catches it and
    // the message supplies its own reason.
    if (error || !std::filesystem::is_directory("server")) {
        Log::error(formatString("Could not create the folder \"server\": $+",
                                error ? error.message() : std::string("a file of that name exists")));
        return 1;
    }

    // Only a plain start checks the port, so --init works even with a refused one.
    if (args.size() <= 1) {
        // The settings' reading logged why the port was refused.
        if (settings.refusedServerPort) {
            Log::error(formatString("The server does not start: its port setting `$+` is refused.",
                                    *settings.refusedServerPort));
            return 1;
        }
        // Players collide with the blocks' shapes; the set-up needs none.
        blockRegistry.loadBoxesOnServer();
        return startServer();
    }
    const std::string& command = args[1];
    if (command == "--init") return serverInit() ? 0 : 1;
    std::cerr << args[0] << ": unknown command '" << command << "'" << std::endl;
    return 1;
}
