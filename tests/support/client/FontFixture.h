#pragma once
// A small font for layout and drawing tests: glyph height 7; 'a' 3 wide,
// 'b' 5 wide, U+25CF 2 wide, U+FFFD 4 wide; 'I' is a 1-pixel column with a
// gap in its middle row, so rendered pixels can be checked one by one.
#include "render/Font.h"
#include "support/AssetFixture.h"

namespace testutil {

class FontFixture {
public:
    FontFixture();
    const Font& font() const { return loaded; }
    std::string error;

private:
    AssetFixture files;
    Font loaded;
};

} // namespace testutil
