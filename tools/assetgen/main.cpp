// Writes the game's whole asset tree: kelmorvane-assetgen <output folder> <unifont.hex>
// The tree is built beside the output folder and then put in its place, so
// an interrupted run never leaves a half-written tree behind.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "AssetGen.h"
#include "AssetTree.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kelmorvane-assetgen <output folder> <unifont.hex>\n");
        return 2;
    }
    namespace fs = std::filesystem;
    auto start = std::chrono::steady_clock::now();
    fs::path out = argv[1];
    fs::path staging = out.string() + ".new";
    try {
        fs::remove_all(staging);
        AssetTree tree(staging.string());
        generateFonts(tree, argv[2]);
        generateIcons(tree);
        generateScenery(tree);
        generateSounds(tree);
        generateSprites(tree);
        generateBlockTextures(tree);
        generateBlockDesigns(tree);
        generateCredits(tree);
        generateEncyclopedia(tree);
        fs::remove_all(out);
        fs::rename(staging, out);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("kelmorvane-assetgen: %zu files in %s (%.2f s)\n", tree.fileCount(), out.c_str(), seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelmorvane-assetgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
