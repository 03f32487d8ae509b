/*
 * Turns a font's definition file and the modules it includes into a table from code points to
 * places on glyph sheets, then reads the sheets' images and checks that the places fit. load
 * drives this: it empties the font, has includeDefFile offer each statement line to the four
 * parsers in turn, and calls loadSheets once everything is parsed. The parsers share currentSheet,
 * so a range belongs to the sheet selected last, even across includes. Errors travel back as
 * texts, and the first one ends the load.
 */
#include "render/Font.h"

#include <cctype>
#include <fstream>
#include <limits>
#include <sstream>

#include "core/AssetManager.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"

Font Font::generic;
Font Font::counter;

namespace {

// Code points beyond Unicode have no glyphs: a range is bounded by this.
constexpr uint64_t MaxCodePoint = 0x10FFFF;
// Modules may include modules; deeper nesting than this is refused.
constexpr int MaxIncludeDepth = 32;

// Font sheet uploads count here; nothing reads it.
std::atomic<uint32_t> sheetCounter{0};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// The cast matters because the character functions are undefined for negative values, which bytes
// above 127 can be where char is signed.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
bool isWord(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// Reads a run of digits of the given base at pos (at least one), advancing
// pos past the whole run. False when there is no digit; overflow sets it.
bool readNumber(const std::string& s, size_t& pos, int base, uint64_t& value, bool& overflow) {
    size_t start = pos;
    value = 0;
    overflow = false;
    while (pos < s.size() && (base == 16 ? isHex(s[pos]) : isDigit(s[pos]))) {
        unsigned digit = isDigit(s[pos]) ? s[pos] - '0' : (std::tolower(static_cast<unsigned char>(s[pos])) - 'a' + 10);
        // Tests before multiplying whether the result still fits. In base 10, 1844674407370955161
        // followed by 5 gives exactly the 64-bit maximum and passes, while a following 6 sets
        // overflow. The value means nothing after that, so callers look at the flag first.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / base) overflow = true;
        else value = value * base + digit;
        ++pos;
    }
    return pos > start;
}

// Moves pos only on a match. At the end of the text the comparison sees an empty rest and fails; a
// pos beyond the end would throw.
bool readLiteral(const std::string& s, size_t& pos, const char* literal) {
    size_t n = std::char_traits<char>::length(literal);
    if (s.compare(pos, n, literal) != 0) return false;
    pos += n;
    return true;
}

std::string at(const std::string& file, int line) { return formatString("$+:$+: ", file, line); }

} // namespace

const Font::Sheet* Font::getSheet(const std::string& sheetName) const {
    auto it = sheets.find(sheetName);
    return it == sheets.end() ? nullptr : it->second.get();
}

const Font::Glyph* Font::findGlyph(uint64_t codePoint) const {
    auto it = glyphs.find(codePoint);
    return it == glyphs.end() ? nullptr : &it->second;
}

const Font::Glyph& Font::getGlyph(uint64_t codePoint) const {
    if (const Glyph* glyph = findGlyph(codePoint)) return *glyph;
    if (const Glyph* invalid = findGlyph(0xFFFD)) return *invalid;
    crash("This font is missing the 'invalid' character, and an invalid character was encountered!");
}

// The ranges, the glyphs and currentSheet hold plain pointers into the sheets, so they are emptied
// together. Sheet and glyph pointers handed out earlier are dangling after this.
void Font::clear() {
    includedModules.clear();
    currentSheet = nullptr;
    sheets.clear();
    sheetOrigins.clear();
    ranges.clear();
    glyphHeight = 0;
    glyphs.clear();
}

std::string Font::load(const std::string& fontName, std::atomic<uint32_t>& progress) {
    Log::info(formatString("Loading font '$+'...", fontName));
    clear();
    name = fontName;
    std::string error = includeDefFile(assets.resolve(formatString("fonts/$+/$+.def", name, name)));
    // Runs after all parsing because its bounds check needs the final glyph height, which may be
    // set after the ranges.
    if (error.empty()) error = loadSheets();
    if (!error.empty()) {
        clear();
        return error;
    }
    // Posted functions run in posting order: this one after the sheets' uploads.
    if (GraphicsContext::instance)
        GraphicsContext::onNextFrame([&progress](GraphicsContext&) { progress.fetch_add(1); });
    else
        progress.fetch_add(1);
    return {};
}

std::string Font::includeDefFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return formatString("Failed to open font definition file '$+'", path);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Files with Windows line endings keep a carriage return after getline, which would
        // otherwise end up in the error messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        Origin origin{path, number, line};
        std::string error;
        // The first parser that recognises the line takes it. The first three match anywhere in
        // the line, so "sheet a glyphHeight 9" sets the height and selects no sheet.
        bool parsed = tryParseGlyphHeightStatement(origin, error) || tryParseRangeStatement(origin, error) ||
                      tryParseIncludeStatement(origin, error) || tryParseSheetStatement(origin, error);
        if (!parsed) return at(path, number) + formatString("Failed to parse the following line: '$+'", line);
        // A recognised statement that cannot be applied also counts as parsed and reports through
        // error.
        if (!error.empty()) return error;
    }
    return {};
}

// "glyphHeight (\d+)", searched anywhere in the line.
bool Font::tryParseGlyphHeightStatement(const Origin& origin, std::string& error) {
    const std::string& line = origin.text;
    for (size_t start = line.find("glyphHeight "); start != std::string::npos; start = line.find("glyphHeight ", start + 1)) {
        size_t pos = start + 12;
        uint64_t value;
        bool overflow;
        // Without a number the search goes on, so "glyphHeight x glyphHeight 8" still gives 8.
        if (!readNumber(line, pos, 10, value, overflow)) continue;
        if (overflow || value > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            error = at(origin.file, origin.line) + formatString("Invalid glyph height: '$+'", line);
        else glyphHeight = static_cast<int>(value);
        return true;
    }
    return false;
}

// "range ([0-9a-fA-F]+)\.\.([0-9a-fA-F]+) at (\d+),(\d+) width=(\d+)", searched anywhere.
bool Font::tryParseRangeStatement(const Origin& origin, std::string& error) {
    const std::string& line = origin.text;
    for (size_t start = line.find("range "); start != std::string::npos; start = line.find("range ", start + 1)) {
        size_t pos = start + 6;
        uint64_t first, last, x, y, width;
        // Needs no initial values: the flags are read only after all five numbers were read, and
        // each read sets its own.
        bool overflow[5];
        if (!readNumber(line, pos, 16, first, overflow[0]) || !readLiteral(line, pos, "..") ||
            !readNumber(line, pos, 16, last, overflow[1]) || !readLiteral(line, pos, " at ") ||
            !readNumber(line, pos, 10, x, overflow[2]) || !readLiteral(line, pos, ",") ||
            !readNumber(line, pos, 10, y, overflow[3]) || !readLiteral(line, pos, " width=") ||
            !readNumber(line, pos, 10, width, overflow[4]))
            continue;
        const uint64_t maxInt = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        // These limits keep the casts below exact and let loadSheets multiply glyph count by width
        // within 64 bits.
        bool outOfRange = overflow[0] || overflow[1] || overflow[2] || overflow[3] || overflow[4] || x > maxInt || y > maxInt ||
                          width > maxInt || first > MaxCodePoint || last > MaxCodePoint;
        if (outOfRange) {
            error = at(origin.file, origin.line) + formatString("Invalid values in this line: '$+'", line);
            return true;
        }
        if (!currentSheet) {
            error = at(origin.file, origin.line) + "Glyph range defined before a sheet was selected.";
            return true;
        }
        ranges.push_back({currentSheet, first, last, static_cast<int64_t>(x), static_cast<int64_t>(y),
                          static_cast<int64_t>(width), origin});
        int64_t gx = static_cast<int64_t>(x);
        // "range 41..43 at 10,0 width=6" puts 0x41 at x 10, 0x42 at 16 and 0x43 at 22. A range
        // whose last is below its first adds nothing, and a later range replaces glyphs of an
        // earlier one.
        for (uint64_t c = first; c <= last; ++c, gx += static_cast<int64_t>(width))
            // Positions beyond 32 bits cannot lie on a sheet; loadSheets refuses the range.
            glyphs[c] = Glyph{currentSheet, glm::ivec2(static_cast<int>(std::min<int64_t>(gx, maxInt)), static_cast<int>(y)),
                              static_cast<int>(width)};
        return true;
    }
    return false;
}

// "include (\w+)", searched anywhere.
bool Font::tryParseIncludeStatement(const Origin& origin, std::string& error) {
    const std::string& line = origin.text;
    for (size_t start = line.find("include "); start != std::string::npos; start = line.find("include ", start + 1)) {
        size_t pos = start + 8, end = pos;
        while (end < line.size() && isWord(line[end])) ++end;
        if (end == pos) continue;
        std::string module = line.substr(pos, end - pos);
        if (includedModules.count(module)) {
            error = at(origin.file, origin.line) + formatString("Module '$+' included multiple times!", module);
            return true;
        }
        if (includeDepth >= MaxIncludeDepth) {
            error = at(origin.file, origin.line) + formatString("Invalid include statement: '$+' (nested too deeply)", line);
            return true;
        }
        // Entered before the module is parsed, so a module that includes itself, directly or
        // through others, is refused as a repeat. The depth limit bounds the recursion for long
        // chains of different modules.
        includedModules.insert(module);
        ++includeDepth;
        error = includeDefFile(assets.resolve(formatString("fonts/$+/$+.fdef", name, module)));
        // Only a failure to open lacks a position, so it gets the one of the include line. Errors
        // from inside the module already start with their own file and line.
        if (error.rfind("Failed to open", 0) == 0) error = at(origin.file, origin.line) + error;
        --includeDepth;
        return true;
    }
    return false;
}

// White-space separated: "sheet", a name, then attributes.
bool Font::tryParseSheetStatement(const Origin& origin, std::string& error) {
    std::istringstream words(origin.text);
    std::string word, sheetName;
    // Unlike the other statements, this one must begin the line, though leading white space is
    // skipped.
    if (!(words >> word) || word != "sheet" || !(words >> sheetName)) return false;
    if (sheets.count(sheetName)) {
        error = at(origin.file, origin.line) + formatString("Multiple definitions of sheet '$+'.", sheetName);
        return true;
    }
    auto sheet = std::make_unique<Sheet>();
    while (words >> word) {
        // Zero stands for an unknown word, so each attribute needs a non-zero flag.
        uint32_t flag = tryParseSheetAttr(word);
        if (!flag) {
            error = at(origin.file, origin.line) + formatString("Invalid sheet attribute: '$+'.", word);
            return true;
        }
        sheet->material.setMetadataWord(sheet->material.getMetadataWord() | flag);
    }
    // Taken before the move below. The sheet lives on the heap, so this pointer stays valid when
    // the map grows.
    currentSheet = sheet.get();
    sheets[sheetName] = std::move(sheet);
    sheetOrigins[sheetName] = origin;
    return true;
}

uint32_t Font::tryParseSheetAttr(const std::string& word) { return word == "fixedColor" ? Material::FixedColor : 0; }

std::string Font::loadSheets() {
    for (auto& [sheetName, sheet] : sheets) {
        std::string path = assets.resolve(formatString("fonts/$+/$+.png", name, sheetName));
        std::optional<Bitmap> bitmap = Bitmap::fromFile(path);
        const Origin& origin = sheetOrigins[sheetName];
        if (!bitmap) return at(origin.file, origin.line) + formatString("Failed to read font sheet bitmap from '$+'", path);
        sheet->bitmap = std::move(*bitmap);
        sheet->material.load(path, sheetCounter);
    }
    // Every glyph must lie on its sheet: text drawing and text sprites read
    // the sheet's pixels without bounds checks.
    for (const RangeStatement& range : ranges) {
        glm::uvec2 size = range.sheet->bitmap.getSize();
        int64_t count = static_cast<int64_t>(range.last >= range.first ? range.last - range.first + 1 : 0);
        // One past the last glyph's right edge: three glyphs of width 6 from x 10 end at 28, which
        // fits a sheet 28 pixels wide but not one of 27. Parsed positions are never negative, so
        // the left and top edges need no check.
        int64_t right = range.x + count * range.width;
        if (count > 0 && (right > static_cast<int64_t>(size.x) || range.y + glyphHeight > static_cast<int64_t>(size.y)))
            return at(range.origin.file, range.origin.line) +
                   formatString("Glyphs lie outside their $+ x $+ sheet: '$+'", size.x, size.y, range.origin.text);
    }
    return {};
}
