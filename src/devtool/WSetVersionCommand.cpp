#include "devtool/WSetVersionCommand.h"

#include <optional>

#include "core/Log.h"
#include "core/Version.h"
#include "storage/AtomicDataStore.h"

int WSetVersionCommand::execute(const std::vector<std::string>& args) {
    if (args.size() != 4) {
        Log::error("SYNTAX: wsetversion <world-file> <version>");
        return 1;
    }
    std::optional<Version> version = Version::fromString(args[3]);
    if (!version) {
        Log::error(formatString("Invalid version string: $+", args[3]));
        return 1;
    }
    AtomicDataStore store;
    if (!store.open(args[2])) {
        Log::error(store.getError());
        return 1;
    }
    std::vector<uint8_t> header;
    if (!store.read("windex.dat", header)) {
        Log::error("Failed to read the windex.dat file!");
        return 1;
    }
    if (header.size() < 8) {
        Log::error("windex.dat file too small to have a signature!");
        return 1;
    }
    // The version follows the five-byte magic of the header.
    header[5] = version->major;
    header[6] = version->minor;
    header[7] = version->patch;
    store.update({{"windex.dat", std::move(header)}}, 0);
    Log::info("Version updated successfully.");
    return 0;
}
