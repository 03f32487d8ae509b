/*
 * Reads a world's header, replaces the version in the signature at its front and stores the header
 * again, with the bytes behind the signature unchanged. The version text is parsed before the
 * store is opened, so a malformed one never reaches the file.
 */
#include "devtool/WSetVersionCommand.h"

#include <cstring>
#include <optional>

#include "core/Log.h"
#include "core/Version.h"
#include "devtool/CommandSupport.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"

int WSetVersionCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 4, "SYNTAX: wsetversion <world-file> <version>")) return 1;
    std::optional<Version> version = Version::fromString(args[3]);
    if (!version) {
        Log::error(formatString("Invalid version string: $+", args[3]));
        return 1;
    }
    AtomicDataStore store;
    if (!devtool::openStore(store, args[2])) return 1;
    std::vector<uint8_t> header;
    if (!store.read("windex.dat", header)) {
        Log::error("Failed to read the windex.dat file!");
        return 1;
    }
    // Both copies below move a whole signature, so a shorter header would be read and written past
    // its end.
    if (header.size() < WorldIndex::SignatureSize) {
        Log::error("windex.dat file too small to have a signature!");
        return 1;
    }
    // Only the version of the signature changes; its magic is left as it is.
    WorldIndex::Signature signature;
    // The struct is copied as raw bytes, so padding in it would shift the fields against the
    // stored layout.
    static_assert(sizeof signature == WorldIndex::SignatureSize);
    std::memcpy(&signature, header.data(), sizeof signature);
    signature.major = version->major;
    signature.minor = version->minor;
    signature.patch = version->patch;
    std::memcpy(header.data(), &signature, sizeof signature);
    store.update({{"windex.dat", std::move(header)}}, 0);
    Log::info("Version updated successfully.");
    return 0;
}
