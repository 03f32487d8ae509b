/*
 * Reads all files of one store into memory, writes them to a newly created store in a single
 * commit and reports how the file size changed. The new store is created only after the last read
 * has succeeded, so an unreadable file ends the command before the target path is touched. Memory
 * use grows with the total size of the stored contents.
 */
#include "devtool/WRepackCommand.h"

#include <filesystem>
#include <map>

#include "core/Log.h"
#include "core/NumberFormat.h"
#include "devtool/CommandSupport.h"
#include "storage/AtomicDataStore.h"

int WRepackCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 4, "Syntax: wrepack <filename> <newfilename>")) return 1;
    AtomicDataStore oldStore;
    if (!devtool::openStore(oldStore, args[2], "Failed to open the old world file.")) return 1;
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& name : oldStore.getAllFiles()) {
        Log::info(formatString("Reading $+...", name));
        if (!oldStore.read(name, files[name])) {
            Log::error(formatString("Failed to read the file: $+", name));
            return 1;
        }
    }
    AtomicDataStore newStore;
    if (!newStore.create(args[3])) {
        Log::error("Failed to create the new world file.");
        return 1;
    }
    Log::info("Repacking...");
    if (!devtool::commitFiles(newStore, files, "Repack")) return 1;

    std::error_code error;
    uint64_t oldSize = std::filesystem::file_size(args[2], error);
    // The second size is not asked for after a failure, because a successful call would clear the
    // error reported below.
    uint64_t newSize = error ? 0 : std::filesystem::file_size(args[3], error);
    if (error || oldSize == 0) {
        Log::error(formatString("Failed to read the size of the world files: $+", error.message()));
        return 1;
    }
    // Signed, as the new file can be larger. 1000 bytes down to 400 gives 100 - 40 = 60, and 1000
    // up to 1255 gives 100 - 125 = -25.
    int64_t decrease = 100 - static_cast<int64_t>(newSize * 100 / oldSize);
    // Four lines; the log writes one line per message.
    Log::info("Repack complete.");
    Log::info(formatString("  Old size:      $+", formatDataSize(oldSize)));
    Log::info(formatString("  New size:      $+", formatDataSize(newSize)));
    Log::info(formatString("  Size decrease: $+%", decrease));
    return 0;
}
