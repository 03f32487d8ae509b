#pragma once
// The folder the generator fills: every file goes through here, so that the
// parent folders exist and no name is written twice.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class Canvas;

class AssetTree {
public:
    explicit AssetTree(std::string root);

    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void writeText(const std::string& name, const std::string& text);
    void writePng(const std::string& name, const Canvas& image);
    void writeJpg(const std::string& name, const Canvas& image, int quality);

    size_t fileCount() const { return names.size(); }

private:
    std::string prepare(const std::string& name);

    std::string root;
    std::set<std::string> names;
};
