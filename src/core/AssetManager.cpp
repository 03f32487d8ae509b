#include "core/AssetManager.h"

#include <cstdlib>

AssetManager assets;

void AssetManager::init() {
    if (const char* dir = std::getenv("KELMORVANE_ASSETS_DIR")) assetsDir = dir;
}
