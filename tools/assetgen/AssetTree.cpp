/*
 * Claims each asset name in prepare, which also creates the folder and returns the full path,
 * before a write method puts anything on disk, so a name stays claimed even when its write then
 * fails.
 */
#include "AssetTree.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "Canvas.h"

AssetTree::AssetTree(std::string rootDir) : root(std::move(rootDir)) {}

std::string AssetTree::prepare(const std::string& name) {
    if (!names.insert(name).second) throw std::runtime_error("asset written twice: " + name);
    std::filesystem::path path = std::filesystem::path(root) / name;
    std::filesystem::create_directories(path.parent_path());
    return path.string();
}

void AssetTree::writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = prepare(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Writing to a stream that failed to open leaves it failed, so this one test after the write
    // also catches a bad path.
    if (!out) throw std::runtime_error("cannot write " + path);
}

void AssetTree::writeText(const std::string& name, const std::string& text) {
    writeBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void AssetTree::writePng(const std::string& name, const Canvas& image) { image.writePng(prepare(name)); }

void AssetTree::writeJpg(const std::string& name, const Canvas& image, int quality) {
    image.writeJpg(prepare(name), quality);
}
