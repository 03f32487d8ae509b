#pragma once
// Finds asset files: a plain folder, or a content-addressed store when configured.
#include <string>

class AssetManager {
public:
    // Sets the assets folder from KELMORVANE_ASSETS_DIR (default "assets").
    void init();
    const std::string& getAssetsDir() const { return assetsDir; }

    // The file path of an asset name: "<assets folder>/<name>". It does not
    // test that the file exists.
    std::string resolve(const std::string& name) const;
    // Whether a file or folder exists at resolve(name), links followed.
    bool exists(const std::string& name) const;

private:
    std::string assetsDir = "assets";
};

extern AssetManager assets;
