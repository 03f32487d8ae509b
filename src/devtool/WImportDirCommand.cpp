/*
 * Gathers a folder tree in memory and commits it to an existing store in one step. Paths are
 * resolved to canonical form before they are compared with the root, so a link is judged by where
 * it leads. Nothing is handed to the store until the walk has ended without an error or a refused
 * link.
 */
#include "devtool/WImportDirCommand.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "storage/AtomicDataStore.h"

namespace fs = std::filesystem;

namespace {

// Takes the size from the end position, then reads exactly that many bytes. An empty file succeeds
// with no bytes; one that can't be opened, or has become shorter since it was measured, returns
// false.
bool readWholeFile(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    in.seekg(0, std::ios::beg);
    if (!in.good() || size < 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    return in.good();
}

} // namespace

int WImportDirCommand::execute(const std::vector<std::string>& args) {
    if (!devtool::hasArgumentCount(args, 4, "Syntax: wimportdir <world-file> <directory>")) return 1;
    AtomicDataStore store;
    if (!devtool::openStore(store, args[2])) return 1;
    std::error_code error;
    fs::path root = fs::canonical(args[3], error);
    // A path that exists but is no folder sets no error by itself, so one is made up for the
    // shared message below.
    if (!error && !fs::is_directory(root, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        Log::error(formatString("Failed to read the folder $+: $+", args[3], error.message()));
        return 1;
    }

    std::map<std::string, std::vector<uint8_t>> files;
    bool refused = false;
    // Links to folders are not followed; links to files are read through.
    fs::recursive_directory_iterator entries(root, fs::directory_options::none, error);
    for (; !error && entries != fs::recursive_directory_iterator(); entries.increment(error)) {
        const fs::path& path = entries->path();
        std::error_code statusError;
        fs::file_status status = fs::status(path, statusError);
        if (status.type() == fs::file_type::not_found) continue; // a dangling link adds nothing
        if (statusError) {
            error = statusError;
            break;
        }
        // The status is that of a link's target, so links to files pass here; folders are skipped
        // as entries, and the iterator descends into real ones by itself.
        if (!fs::is_regular_file(status)) continue;
        fs::path canonical = fs::canonical(path, error);
        if (error) break;
        fs::path relative = canonical.lexically_relative(root);
        // Compares the whole first component, so a folder named "..data" is accepted. With root
        // /w, a link to /x/c gives "../x/c" and is refused.
        if (relative.empty() || *relative.begin() == "..") {
            Log::error(formatString("Refused to import $+: it links outside the folder.",
                                    path.lexically_relative(root).generic_string()));
            // The walk goes on after a refusal so that one run names all the offending links it
            // meets.
            refused = true;
            continue;
        }
        std::string name = relative.generic_string();
        Log::info(formatString("Importing $+...", name));
        if (!readWholeFile(canonical, files[name])) {
            Log::error(formatString("Error while reading $+", name));
            return 1;
        }
    }
    if (error) {
        Log::error(formatString("Failed to read the folder $+: $+", args[3], error.message()));
        return 1;
    }
    if (refused) {
        Log::error("Nothing was imported.");
        return 1;
    }
    Log::info("Committing the plan...");
    if (!devtool::commitFiles(store, files, "Import")) return 1;
    Log::info("Import completed.");
    return 0;
}
