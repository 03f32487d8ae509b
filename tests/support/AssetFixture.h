#pragma once
// A throw-away asset tree for loader tests: the asset manager reads from it
// while the object lives.
#include <string>

#include "support/TestUtil.h"

namespace testutil {

class AssetFixture {
public:
    AssetFixture();
    ~AssetFixture();

    // Writes a text file at an asset name, creating folders.
    void text(const std::string& name, const std::string& contents) const;
    // Writes a PNG of the size; the pixels of `ink` (one character per pixel,
    // rows top down, '#' opaque white) are set, the rest transparent.
    void png(const std::string& name, int width, int height, const std::vector<std::string>& ink = {}) const;
    std::string path(const std::string& name) const;

private:
    TempDir dir;
    std::string previous;
};

} // namespace testutil
