/*
 * Points the shared asset manager at a temporary folder through an environment variable and
 * init(), writes test files there, and points the manager back on destruction.
 */
#include "support/AssetFixture.h"

#include <cstdlib>
#include <filesystem>

#include "core/AssetManager.h"
#include "core/PixelMap.h"

namespace testutil {

AssetFixture::AssetFixture() {
    // Must be read before init() switches the manager to the temporary folder.
    previous = assets.getAssetsDir();
    setenv("KELMORVANE_ASSETS_DIR", dir.path().c_str(), 1);
    assets.init();
}

AssetFixture::~AssetFixture() {
    // The folder is a member, destroyed only after this body, so the manager switches back first.
    setenv("KELMORVANE_ASSETS_DIR", previous.c_str(), 1);
    assets.init();
    unsetenv("KELMORVANE_ASSETS_DIR");
}

std::string AssetFixture::path(const std::string& name) const { return dir.file(name); }

void AssetFixture::text(const std::string& name, const std::string& contents) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    writeFile(path(name), contents);
}

void AssetFixture::png(const std::string& name, int width, int height, const std::vector<std::string>& ink) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    PixelMap image(width, height, PixelMap::Pixel{0, 0, 0, 0});
    // Ink may be smaller than the image: {"#."} on 2x2 sets only (0, 0).
    for (size_t y = 0; y < ink.size(); ++y)
        for (size_t x = 0; x < ink[y].size(); ++x)
            if (ink[y][x] == '#') image.at(static_cast<int>(x), static_cast<int>(y)) = PixelMap::Pixel{255, 255, 255, 255};
    image.writePNG(path(name));
}

} // namespace testutil
