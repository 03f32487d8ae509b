#pragma once
// Finds asset files by their asset name ("images/gear.png"): in a plain
// folder, or in a content-addressed store whose index maps names to files
// stored under their content hash. Names the index does not list come from
// the plain folder. Read-only after init, so any thread may resolve.
#include <optional>
#include <string>
#include <unordered_map>

class AssetManager {
public:
    // Sets the assets folder from KELMORVANE_ASSETS_DIR (else the default
    // folder below, for the running program) and, when both
    // KELMORVANE_ASSETS_CAS (the store folder) and KELMORVANE_ASSETS_INDEX
    // (the index file) are set, loads the index.
    void init();
    // "assets" when the working folder holds an "assets" folder; otherwise
    // the "assets" folder beside the program's "bin" folder
    // (<program folder>/../assets), as an installed program keeps it, when
    // there is one; otherwise "assets" all the same.
    static std::string defaultAssetsDir(const std::string& programPath);
    const std::string& getAssetsDir() const { return assetsDir; }

    // The file path of an asset name: the stored file when the index lists
    // the name exactly, else "<assets folder>/<name>". It does not test that
    // the file exists.
    std::string resolve(const std::string& name) const;
    // Whether a file or folder exists at resolve(name), links followed.
    bool exists(const std::string& name) const;
    // resolve() for a name that comes from outside code (a script): empty
    // when the name is empty or absolute, has a ".." part, or leads out of
    // the assets folder through a link. Names the index lists are served as
    // they stand: the index is the configured store's own.
    std::optional<std::string> resolveInside(const std::string& name) const;

    size_t getNumMappings() const { return mappings.size(); }

private:
    void loadFromIndex(const std::string& storeDirectory, const std::string& indexFile);

    std::string assetsDir = "assets";
    std::unordered_map<std::string, std::string> mappings;
};

extern AssetManager assets;
