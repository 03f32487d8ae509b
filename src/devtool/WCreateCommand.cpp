#include "devtool/WCreateCommand.h"

#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "storage/AtomicDataStore.h"

int WCreateCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 3, "Syntax: wcreate <filename>")) return 1;
    AtomicDataStore store;
    if (!store.create(args[2])) {
        Log::error("Failed to create the world file.");
        return 1;
    }
    // The first commit of a created store writes its index block and magic,
    // even with no files.
    store.update({}, 0);
    Log::info("Empty world file created successfully.");
    return 0;
}
