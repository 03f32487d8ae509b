// The two bitmap fonts: "generic" (all interface and chat text) and "counter"
// (the digits of item counts).
//
// The generic font's letters come from GNU Unifont. Unifont draws on a grid of
// 16 rows, twice the interface's text line (buttons are 14 pixels high and
// hold an 8-pixel emoji at (3, 3)), so every narrow Unifont glyph is folded to
// 10 rows: rows that Unifont doubles for its tall letter shapes are merged,
// keeping one baseline and one cap height for all scripts, and each glyph is
// cut to its own ink so the text is proportional. Emoji are drawn here, in
// colour, on a sheet of their own.
#include <algorithm>
#include <functional>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Canvas.h"
#include "Palette.h"

namespace {

constexpr int GenericHeight = 10;
constexpr int SheetWidth = 1024;

struct Glyph {
    int width = 0;
    std::vector<uint32_t> rows; // bit (width - 1 - x) set for an inked pixel at x
};

// Unifont's 16 rows folded to 10: the rows of each group are OR-ed together.
const std::vector<std::vector<int>> RowFold = {{0, 1, 2, 3}, {4}, {5, 6}, {7, 8}, {9}, {10, 11}, {12}, {13}, {14}, {15}};

// Blocks taken from Unifont: Latin, Greek, Cyrillic, punctuation, currency,
// arrows, mathematics, box drawing and geometric shapes. Symbol blocks that
// count as emoji (U+2600 onwards) are left to the emoji sheet.
const std::vector<std::pair<uint32_t, uint32_t>> UnifontBlocks = {
    {0x0020, 0x007E}, {0x00A0, 0x024F}, {0x0370, 0x03FF}, {0x0400, 0x04FF}, {0x2010, 0x205E}, {0x20A0, 0x20BF},
    {0x2100, 0x214F}, {0x2190, 0x21FF}, {0x2200, 0x22FF}, {0x2500, 0x25FF}, {0xFFFD, 0xFFFD},
};

std::map<uint32_t, std::vector<uint32_t>> readUnifont(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::map<uint32_t, std::vector<uint32_t>> narrow;
    std::string line;
    while (std::getline(in, line)) {
        size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string bits = line.substr(colon + 1);
        if (bits.size() != 32) continue; // 16-pixel-wide glyphs do not fit the interface's line
        uint32_t cp = static_cast<uint32_t>(std::stoul(line.substr(0, colon), nullptr, 16));
        std::vector<uint32_t> rows(16);
        for (int r = 0; r < 16; ++r) rows[r] = static_cast<uint32_t>(std::stoul(bits.substr(r * 2, 2), nullptr, 16));
        narrow[cp] = rows;
    }
    return narrow;
}

Glyph foldUnifont(uint32_t cp, const std::vector<uint32_t>& rows16) {
    std::vector<uint32_t> rows;
    for (const auto& group : RowFold) {
        uint32_t v = 0;
        for (int r : group) v |= rows16[r];
        rows.push_back(v);
    }
    uint32_t all = 0;
    for (uint32_t v : rows) all |= v;
    if (all == 0) return Glyph{cp == 0x20 || cp == 0xA0 ? 3 : 4, std::vector<uint32_t>(GenericHeight, 0)};
    int left = 0, right = 7; // bit 7 is the leftmost column
    while (!(all >> (7 - left) & 1)) ++left;
    while (!(all >> (7 - right) & 1)) --right;
    Glyph g;
    g.width = right - left + 1;
    for (uint32_t v : rows) g.rows.push_back((v >> (7 - right)) & ((1u << g.width) - 1));
    return g;
}

// Hand-drawn glyphs from rows of '#' and '.'.
Glyph drawn(const std::vector<std::string>& art) {
    Glyph g;
    g.width = static_cast<int>(art[0].size());
    for (const std::string& row : art) {
        uint32_t v = 0;
        for (char c : row) v = v << 1 | (c == '#');
        g.rows.push_back(v);
    }
    return g;
}

// Packs glyphs row by row onto sheets and writes the matching range statements:
// neighbours of equal width side by side become one range.
class SheetWriter {
public:
    SheetWriter(int glyphHeight, int sheetWidth) : height(glyphHeight), width(sheetWidth) {}

    // Places a glyph drawn by `paint` (given the sheet canvas and the top-left).
    template <class Paint>
    void add(uint32_t cp, int glyphWidth, Paint paint) {
        if (x + glyphWidth > width) {
            flush();
            x = 0;
            y += height;
        }
        paints.emplace_back([paint, px = x, py = y](Canvas& c) { paint(c, px, py); });
        if (!runOpen || !(cp == runLast + 1 && glyphWidth == runWidth && x == runX + static_cast<int>(runLast - runFirst + 1) * runWidth)) {
            flush();
            runOpen = true;
            runFirst = cp;
            runX = x;
            runY = y;
            runWidth = glyphWidth;
        }
        runLast = cp;
        x += glyphWidth;
    }

    void addBits(uint32_t cp, const Glyph& g, Rgba colour) {
        add(cp, g.width, [g, colour, this](Canvas& c, int px, int py) {
            for (int r = 0; r < static_cast<int>(g.rows.size()) && r < height; ++r)
                for (int i = 0; i < g.width; ++i)
                    if (g.rows[r] >> (g.width - 1 - i) & 1) c.set(px + i, py + r, colour);
        });
    }

    Canvas image() {
        flush();
        Canvas c(width, y + height);
        for (auto& p : paints) p(c);
        return c;
    }
    std::string ranges() {
        flush();
        return text.str();
    }

private:
    void flush() {
        if (!runOpen) return;
        text << "range " << std::hex << std::uppercase << runFirst << ".." << runLast << std::dec << " at " << runX << ","
             << runY << " width=" << runWidth << "\n";
        runOpen = false;
    }

    int height, width;
    int x = 0, y = 0;
    std::vector<std::function<void(Canvas&)>> paints;
    bool runOpen = false; int runX = 0, runY = 0, runWidth = 0;
    uint32_t runFirst = 0, runLast = 0;
    std::ostringstream text;
};

// Emoji: 8 × 8 colour pictures in rows 1 to 8 of the 10-row line.
struct Emoji {
    uint32_t cp;
    std::vector<std::string> art;
    std::vector<std::pair<char, Rgba>> colours;
};

std::vector<Emoji> emojiList() {
    const Rgba face = pal::yellow, rim = Rgba::hex(0xc98a1c), dark = pal::ink;
    auto faceWith = [&](std::vector<std::string> mid) {
        std::vector<std::string> art = {"..oooo..", ".oyyyyo.", "oyyyyyyo"};
        for (auto& r : mid) art.push_back(r);
        art.push_back(".oyyyyo.");
        art.push_back("..oooo..");
        return art;
    };
    std::vector<std::pair<char, Rgba>> fc = {{'o', rim}, {'y', face}, {'k', dark}, {'w', pal::white}, {'r', pal::red},
                                             {'b', pal::cyan}, {'p', pal::pink}};
    return {
        {0x2600, {"...y....", ".y.y.y..", "..yyy...", "yyyyyyy.", "..yyy...", ".y.y.y..", "...y....", "........"},
         {{'y', pal::yellow}}},
        {0x2601, {"........", "..ww....", ".wwwww..", "wwwwwww.", "wwwwwww.", ".llllll.", "........", "........"},
         {{'w', pal::white}, {'l', pal::light}}},
        {0x26A1, {"....yy..", "...yy...", "..yy....", ".yyyyy..", "...yy...", "..yy....", ".yy.....", ".y......"},
         {{'y', pal::yellow}}},
        {0x26CF, {".sssss..", "s..w..s.", "...w....", "...w....", "...w....", "...w....", "...w....", "........"},
         {{'s', pal::steel}, {'w', pal::wood}}},
        {0x2744, {"...b....", ".b.b.b..", "..bbb...", "bbbbbbb.", "..bbb...", ".b.b.b..", "...b....", "........"},
         {{'b', pal::cyan}}},
        {0x2764, {".rr.rr..", "rrrrrrr.", "rrrrrrr.", "rrrrrrr.", ".rrrrr..", "..rrr...", "...r....", "........"},
         {{'r', pal::red}}},
        {0x1F332, {"...g....", "..ggg...", ".ggggg..", "..ggg...", ".ggggg..", "ggggggg.", "...t....", "...t...."},
         {{'g', pal::darkGreen}, {'t', pal::brown}}},
        {0x1F34E, {"....g...", "...t....", ".rrrrr..", "rrwrrrr.", "rrrrrrr.", "rrrrrrr.", ".rrrrr..", "..r.r..."},
         {{'g', pal::green}, {'t', pal::brown}, {'r', pal::red}, {'w', pal::white}}},
        {0x1F44D, {"...s....", "...ss...", "...ss...", "sssssss.", "osssssso", "osssssso", ".ssssss.", "........"},
         {{'s', pal::skin}, {'o', pal::blue}}},
        {0x1F44E, {"........", ".ssssss.", "osssssso", "osssssso", "sssssss.", "...ss...", "...ss...", "...s...."},
         {{'s', pal::skin}, {'o', pal::blue}}},
        {0x1F48E, {"........", ".bbbbb..", "bwbbbbb.", "bbbbbbb.", ".bbbbb..", "..bbb...", "...b....", "........"},
         {{'b', pal::diamond}, {'w', pal::white}}},
        {0x1F525, {"...r....", "..rr....", "..rrr.r.", ".rrorrr.", ".roooor.", "rooyyoor", "rooyyoor", ".rooooo."},
         {{'r', pal::red}, {'o', pal::orange}, {'y', pal::yellow}}},
        {0x1F600, faceWith({"oykyykyo", "oyyyyyyo", "okwwwwko"}), fc},
        {0x1F602, faceWith({"okkyykko", "obyyyybo", "oykwwkyo"}), fc},
        {0x1F609, faceWith({"oykyyyyo", "oyyyykko", "oykyykyo"}), fc},
        {0x1F60D, faceWith({"oryyyyro", "oyyyyyyo", "oykkkkyo"}), fc},
        {0x1F60E, faceWith({"kkkkkkkk", "okkyykko", "oykyykyo"}), fc},
        {0x1F61B, faceWith({"oykyykyo", "oyyyyyyo", "oykkpkyo"}), fc},
        {0x1F621, faceWith({"okyyyyko", "oykyykyo", "oyykkyyo"}), {{'o', pal::darkRed}, {'y', pal::red}, {'k', dark}}},
        {0x1F622, faceWith({"oykyykyo", "obyyyyyo", "oyykkyyo"}), fc},
        {0x1F62E, faceWith({"oykyykyo", "oyyyyyyo", "oyykkyyo"}), fc},
        {0x1F680, {".....ww.", "....www.", "...wbw..", "..www...", "rwww....", ".rw.....", "r.r.....", "........"},
         {{'w', pal::light}, {'b', pal::blue}, {'r', pal::orange}}},
    };
}

void writeGeneric(AssetTree& tree, const std::string& unifontPath) {
    auto unifont = readUnifont(unifontPath);

    SheetWriter text(GenericHeight, SheetWidth);
    for (auto [first, last] : UnifontBlocks)
        for (uint32_t cp = first; cp <= last; ++cp) {
            auto it = unifont.find(cp);
            if (it != unifont.end()) text.addBits(cp, foldUnifont(cp, it->second), Rgba(255, 255, 255));
        }
    // The mask dot of password fields must exist whatever Unifont holds.
    if (!unifont.count(0x25CF))
        text.addBits(0x25CF, drawn({".....", ".....", ".###.", "#####", "#####", "#####", ".###.", ".....", ".....", "....."}),
                     Rgba(255, 255, 255));
    if (!unifont.count(0xFFFD))
        text.addBits(0xFFFD, drawn({"......", "######", "##..##", "#.##.#", "###.##", "##.###", "######", "##.###", "######", "......"}),
                     Rgba(255, 255, 255));

    SheetWriter emoji(GenericHeight, 256);
    for (const Emoji& e : emojiList())
        emoji.add(e.cp, 8, [e](Canvas& c, int px, int py) { c.art(px, py + 1, e.art, e.colours); });

    tree.writeText("fonts/generic/generic.def",
                   "# The interface and chat font: letters, then the colour emoji.\n"
                   "glyphHeight " + std::to_string(GenericHeight) + "\n"
                   "include text\n"
                   "include emoji\n");
    tree.writeText("fonts/generic/text.fdef", "# Letters and symbols folded from GNU Unifont.\nsheet text\n" + text.ranges());
    tree.writeText("fonts/generic/emoji.fdef", "# Emoji keep their own colours.\nsheet emoji fixedColor\n" + emoji.ranges());
    tree.writePng("fonts/generic/text.png", text.image());
    tree.writePng("fonts/generic/emoji.png", emoji.image());
}

// Item counts: 3 × 5 digits.
void writeCounter(AssetTree& tree) {
    const std::vector<std::vector<std::string>> digits = {
        {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
        {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
        {"###", "#..", "###", "#.#", "###"}, {"###", "..#", ".#.", ".#.", ".#."}, {"###", "#.#", "###", "#.#", "###"},
        {"###", "#.#", "###", "..#", "###"},
    };
    SheetWriter sheet(5, 64);
    for (int d = 0; d < 10; ++d) sheet.addBits(0x30 + d, drawn(digits[d]), Rgba(255, 255, 255));
    sheet.addBits(0xFFFD, drawn({"###", "#.#", "#.#", "#.#", "###"}), Rgba(255, 255, 255));
    tree.writeText("fonts/counter/counter.def",
                   "# Digits of item counts.\nglyphHeight 5\nsheet digits\n" + sheet.ranges());
    tree.writePng("fonts/counter/digits.png", sheet.image());
}

} // namespace

void generateFonts(AssetTree& tree, const std::string& unifontPath) {
    writeGeneric(tree, unifontPath);
    writeCounter(tree);
}
