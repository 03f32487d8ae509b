#pragma once
// Finds asset files: a plain folder, or a content-addressed store when configured.
#include <string>

class AssetManager {
public:
    // Sets the assets folder from KELMORVANE_ASSETS_DIR (default "assets").
    void init();
    const std::string& getAssetsDir() const { return assetsDir; }

private:
    std::string assetsDir = "assets";
};

extern AssetManager assets;
