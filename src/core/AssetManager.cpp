/*
 * Turns asset names into file paths. init picks the plain folder and may fill the mappings from an
 * index; after that the lookups only read both. resolve prefers a mapping and falls back to the
 * folder, exists builds on it, and resolveInside adds the checks that a name from a script needs
 * before it gives the same path.
 */
#include "core/AssetManager.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/Log.h"
#include "platform/Process.h"

AssetManager assets;

namespace {

constexpr size_t hashLength = 64;

} // namespace

void AssetManager::init() {
    if (const char* dir = std::getenv("KELMORVANE_ASSETS_DIR")) assetsDir = dir;
    else assetsDir = defaultAssetsDir(platform::executablePath());
    Log::info(formatString("Assets directory: $+", assetsDir));
    mappings.clear();
    const char* store = std::getenv("KELMORVANE_ASSETS_CAS");
    const char* index = std::getenv("KELMORVANE_ASSETS_INDEX");
    if (store && index) loadFromIndex(store, index);
}

void AssetManager::loadFromIndex(const std::string& storeDirectory, const std::string& indexFile) {
    std::ifstream in(indexFile);
    std::string line;
    int lineNumber = 0;
    while (in && std::getline(in, line)) {
        ++lineNumber;
        // 64 hash characters, one separator, then the asset name.
        if (line.size() <= hashLength + 1) {
            Log::warn(formatString("Asset index '$+', line $+: too short to hold a hash and an asset name; skipped.",
                                   indexFile, lineNumber));
            continue;
        }
        std::string hash = line.substr(0, hashLength);
        std::string name = line.substr(hashLength + 1);
        size_t dot = name.rfind('.');
        std::string extension = dot == std::string::npos ? name : name.substr(dot + 1);
        // For images/gear.png with a hash that starts ab12, the path is the store folder, then ab,
        // then the whole hash with .png. A name without a dot serves whole as the extension, and a
        // name listed twice keeps its last line.
        mappings[name] = formatString("$+/$+/$+.$+", storeDirectory, hash.substr(0, 2), hash, extension);
    }
    Log::info(formatString("Loaded $+ asset mappings\n  CAS Directory: $+\n  Index file: $+", mappings.size(),
                           storeDirectory, indexFile));
}

std::string AssetManager::defaultAssetsDir(const std::string& programPath) {
    namespace fs = std::filesystem;
    const std::string local = "assets";
    std::error_code error;
    if (fs::is_directory(local, error) || programPath.empty()) return local;
    // For /opt/game/bin/program this gives /opt/game/assets.
    fs::path installed = (fs::path(programPath).parent_path() / ".." / "assets").lexically_normal();
    if (fs::is_directory(installed, error)) return installed.string();
    return local;
}

std::string AssetManager::resolve(const std::string& name) const {
    auto found = mappings.find(name);
    if (found != mappings.end()) return found->second;
    return assetsDir + "/" + name;
}

bool AssetManager::exists(const std::string& name) const {
    std::error_code error;
    return std::filesystem::exists(resolve(name), error);
}

std::optional<std::string> AssetManager::resolveInside(const std::string& name) const {
    namespace fs = std::filesystem;
    // A zero character would end the path early in system calls, so the file opened could differ
    // from the name checked.
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    fs::path relative(name);
    if (relative.is_absolute() || relative.has_root_name() || relative.has_root_directory()) return std::nullopt;
    // Compares whole parts, so a name such as a..b passes.
    for (const fs::path& part : relative)
        if (part == "..") return std::nullopt;
    if (mappings.contains(name)) return resolve(name);

    // Links inside the tree may point anywhere inside it, never out of it.
    std::error_code error;
    fs::path root = fs::weakly_canonical(fs::absolute(assetsDir, error), error);
    if (error) return std::nullopt;
    // A trailing slash can leave an empty last part that no target would match, so it is dropped.
    if (!root.has_filename()) root = root.parent_path();
    fs::path target = fs::weakly_canonical(fs::absolute(resolve(name), error), error);
    if (error) return std::nullopt;
    // Compares part by part, not as text: with the root /a/assets, the target /a/assets2/x differs
    // at the last root part and is refused.
    auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (rootEnd != root.end()) return std::nullopt;
    return resolve(name);
}
