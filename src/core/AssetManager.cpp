#include "core/AssetManager.h"

#include <cstdlib>
#include <filesystem>

AssetManager assets;

void AssetManager::init() {
    if (const char* dir = std::getenv("KELMORVANE_ASSETS_DIR")) assetsDir = dir;
}

std::string AssetManager::resolve(const std::string& name) const {
    return assetsDir + "/" + name;
}

bool AssetManager::exists(const std::string& name) const {
    std::error_code error;
    return std::filesystem::exists(resolve(name), error);
}
