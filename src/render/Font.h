#pragma once
// A bitmap font: definition files name glyph sheets (PNG images in the font's
// folder "fonts/<name>/") and give ranges of code points a place on them.
//
// Definition grammar, one statement per line ("#" starts a comment line):
//   glyphHeight <decimal>
//   range <hex>..<hex> at <x>,<y> width=<w>   consecutive glyphs of the current sheet
//   include <module>                          parses "fonts/<font>/<module>.fdef" here, once per font
//   sheet <name> [fixedColor]                 "fonts/<font>/<name>.png" becomes the current sheet
// A definition that breaks the grammar is refused as a whole, with the file
// and line named; the font then stays empty.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

#include "core/Bitmap.h"
#include "render/Material.h"

class Font {
public:
    struct Sheet {
        Sheet() : material(nullptr), bitmap(glm::uvec2(1, 1)) {}
        Material material; // the GPU copy; its metadata word carries the attributes
        Bitmap bitmap;     // the CPU copy, read by the text-to-voxel renderer
    };
    struct Glyph {
        const Sheet* sheet = nullptr;
        glm::ivec2 position{0, 0}; // top-left pixel in the sheet
        int width = 0;             // every glyph is the font's glyph height tall
    };

    Font() = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads "fonts/<name>/<name>.def", its modules and its sheets, then raises
    // progress by one. Returns an empty text on success, else what is wrong
    // and where ("<file>:<line>: ..."), with the font left empty.
    std::string load(const std::string& name, std::atomic<uint32_t>& progress);

    // The glyph of a code point, or null.
    const Glyph* findGlyph(uint64_t codePoint) const;
    // The glyph drawn for a code point: its own, else U+FFFD's; a font without
    // U+FFFD then ends the process.
    const Glyph& getGlyph(uint64_t codePoint) const;

    const std::string& getName() const { return name; }
    int getGlyphHeight() const { return glyphHeight; }
    const std::unordered_map<uint64_t, Glyph>& getGlyphs() const { return glyphs; }
    const Sheet* getSheet(const std::string& sheetName) const;

    static Font generic;
    static Font counter;

private:
    // Where a statement came from, for messages about it after parsing.
    struct Origin {
        std::string file;
        int line = 0;
        std::string text;
    };
    struct RangeStatement {
        const Sheet* sheet;
        uint64_t first, last;
        int64_t x, y, width;
        Origin origin;
    };

    void clear();
    std::string includeDefFile(const std::string& path);
    // Each returns false when the line is not a statement of its kind; when
    // it is, error is set (naming the file and line) if it cannot be applied.
    bool tryParseGlyphHeightStatement(const Origin& origin, std::string& error);
    bool tryParseRangeStatement(const Origin& origin, std::string& error);
    bool tryParseIncludeStatement(const Origin& origin, std::string& error);
    bool tryParseSheetStatement(const Origin& origin, std::string& error);
    static uint32_t tryParseSheetAttr(const std::string& word);
    std::string loadSheets();

    std::string name;
    std::set<std::string> includedModules;
    Sheet* currentSheet = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Sheet>> sheets;
    std::unordered_map<std::string, Origin> sheetOrigins;
    std::vector<RangeStatement> ranges;
    int glyphHeight = 0;
    std::unordered_map<uint64_t, Glyph> glyphs;
    int includeDepth = 0;
};
