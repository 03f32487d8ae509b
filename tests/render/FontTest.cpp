// Font definitions: the grammar on small fixtures, refusals that name the
// file and line, and glyph lookup.
#include <gtest/gtest.h>

#include <atomic>
#include <map>

#include "render/Font.h"
#include "support/AssetFixture.h"

namespace {

using testutil::AssetFixture;

// What one load gave: an empty error means success, and progress is what that load alone added.
struct Loaded {
    std::string error;
    uint32_t progress = 0;
};

// Writes fonts/f/f.def and the given modules (name -> text), with a 64 × 16
// sheet for every sheet name listed, then loads font "f".
Loaded loadFont(Font& font, const AssetFixture& fixture, const std::string& def,
                const std::map<std::string, std::string>& modules = {}, const std::vector<std::string>& sheets = {"basic"}) {
    // Files of an earlier call on the same fixture stay in place, and f.def is written anew each
    // time. Tests that need a file to be absent therefore take a fresh fixture.
    fixture.text("fonts/f/f.def", def);
    for (const auto& [module, text] : modules) fixture.text("fonts/f/" + module + ".fdef", text);
    for (const std::string& sheet : sheets) fixture.png("fonts/f/" + sheet + ".png", 64, 16);
    // Starts at 0 for every load, so a successful one reads 1 and a refused one 0.
    std::atomic<uint32_t> progress{0};
    Loaded loaded;
    loaded.error = font.load("f", progress);
    loaded.progress = progress.load();
    return loaded;
}

TEST(FontTest, RangesPlaceConsecutiveGlyphsOnTheCurrentSheet) {
    AssetFixture fixture;
    Font font;
    // Range bounds are hexadecimal, so 41..43 is 'A' to 'C'. Each glyph starts where the one
    // before it ends: x = 10, 16 and 22 for a width of 6.
    Loaded loaded = loadFont(font, fixture, "sheet basic\nglyphHeight 9\nrange 41..43 at 10,0 width=6\n");
    ASSERT_EQ(loaded.error, "");
    EXPECT_EQ(loaded.progress, 1u);
    EXPECT_EQ(font.getGlyphHeight(), 9);
    const Font::Sheet* basic = font.getSheet("basic");
    ASSERT_NE(basic, nullptr);
    for (auto [c, x] : {std::pair{'A', 10}, {'B', 16}, {'C', 22}}) {
        const Font::Glyph* glyph = font.findGlyph(static_cast<uint64_t>(c));
        ASSERT_NE(glyph, nullptr) << c;
        // The same address, not just an equal sheet: a glyph points into the font's own sheets.
        EXPECT_EQ(glyph->sheet, basic);
        EXPECT_EQ(glyph->position, glm::ivec2(x, 0)) << c;
        EXPECT_EQ(glyph->width, 6);
    }
    EXPECT_EQ(font.getGlyphs().size(), 3u);
    EXPECT_EQ(basic->bitmap.getSize(), glm::uvec2(64, 16));
    EXPECT_EQ(basic->material.width(), 64);
    // The word is 0 for a plain sheet; a fixedColor sheet has 1, as the nested modules below show.
    EXPECT_EQ(basic->material.getMetadataWord(), 0u);
}

TEST(FontTest, AcceptedForms) {
    AssetFixture fixture;
    {
        SCOPED_TRACE("a reversed range assigns nothing; a later range replaces a glyph");
        Font font;
        // The reversed range adds nothing, 41..42 adds 'A' and 'B', and the last range moves 'B'
        // from (4, 0) to (20, 4). That leaves two glyphs, not three.
        ASSERT_EQ(loadFont(font, fixture, "sheet basic\nglyphHeight 5\nrange 5A..41 at 0,0 width=4\nrange 41..42 at 0,0 width=4\n"
                                          "range 42..42 at 20,4 width=3\n").error, "");
        EXPECT_EQ(font.getGlyphs().size(), 2u);
        EXPECT_EQ(font.findGlyph('B')->position, glm::ivec2(20, 4));
        EXPECT_EQ(font.findGlyph('B')->width, 3);
    }
    {
        SCOPED_TRACE("statements are found anywhere in a line; comments, blank and CR LF lines");
        Font font;
        // The words around "glyphHeight 7" and the range are skipped. The '#' here is the first
        // character of its line; with spaces before it the line is refused, as a case further down
        // shows.
        ASSERT_EQ(loadFont(font, fixture, "# a comment\r\n\r\nsheet basic\r\nsize: glyphHeight 7 pixels\r\n"
                                          "then range 61..62 at 0,0 width=2 too\r\n").error, "");
        EXPECT_EQ(font.getGlyphHeight(), 7);
        EXPECT_EQ(font.getGlyphs().size(), 2u);
    }
    {
        SCOPED_TRACE("modules nest and share the font's sheets; fixedColor marks the sheet");
        Font font;
        // The definition includes letters, which includes symbols. No file but letters names the
        // basic sheet, so its glyphs rely on the sheet being selected within the module.
        ASSERT_EQ(loadFont(font, fixture, "glyphHeight 8\ninclude letters\n",
                           {{"letters", "sheet basic\nrange 30..39 at 0,0 width=3\ninclude symbols\n"},
                            {"symbols", "sheet emoji fixedColor\nrange 1F600..1F600 at 0,0 width=8\n"}},
                           {"basic", "emoji"})
                      .error,
                  "");
        // Ten digits from 30..39 and one emoji.
        EXPECT_EQ(font.getGlyphs().size(), 11u);
        EXPECT_EQ(font.getSheet("emoji")->material.getMetadataWord(), 1u);
        EXPECT_EQ(font.findGlyph(0x1F600)->sheet, font.getSheet("emoji"));
    }
}

// A refusal is all or nothing: whatever was read before the offending line, the font is left
// without glyphs and sheets, and the error names the file that holds the line, which may be a
// module.
TEST(FontTest, BrokenDefinitionsAreRefusedWithFileAndLine) {
    // Two cases rest on sums with the 64 x 16 sheet. 41..50 is 16 glyphs of width 2, so from x =
    // 40 they end at 72, past 64. A glyph 8 high at y = 9 ends at 17, past 16.
    struct Case {
        const char* what;
        std::string def;
        std::map<std::string, std::string> modules;
        std::string where;   // file suffix and line of the offending statement
        std::string message; // part of the message
    } cases[] = {
        {"range before any sheet", "glyphHeight 8\nrange 41..42 at 0,0 width=4\nsheet basic\n", {}, "f.def:2: ",
         "Glyph range defined before a sheet was selected."},
        {"a sheet defined twice, once in a module", "sheet basic\ninclude more\n", {{"more", "# more\nsheet basic\n"}},
         "more.fdef:2: ", "Multiple definitions of sheet 'basic'."},
        {"a module included from two files", "sheet basic\ninclude a\ninclude b\n",
         {{"a", "include shared\n"}, {"b", "\ninclude shared\n"}, {"shared", "glyphHeight 8\n"}}, "b.fdef:2: ",
         "Module 'shared' included multiple times!"},
        {"unknown sheet attribute", "sheet emoji bold\n", {}, "f.def:1: ", "Invalid sheet attribute: 'bold'."},
        {"the word sheet alone", "glyphHeight 8\nsheet\n", {}, "f.def:2: ", "Failed to parse the following line: 'sheet'"},
        {"a comment after leading spaces", "  # note\n", {}, "f.def:1: ", "Failed to parse the following line: '  # note'"},
        {"glyph height beyond 32 bits", "glyphHeight 4294967296\n", {}, "f.def:1: ", "Invalid glyph height"},
        {"code point beyond Unicode", "sheet basic\nrange 10FFFF..110000 at 0,0 width=1\n", {}, "f.def:2: ",
         "Invalid values in this line"},
        {"hex number beyond 64 bits", "sheet basic\nrange 1..FFFFFFFFFFFFFFFFF at 0,0 width=1\n", {}, "f.def:2: ",
         "Invalid values in this line"},
        {"width beyond 32 bits", "sheet basic\nrange 41..41 at 0,0 width=2147483648\n", {}, "f.def:2: ",
         "Invalid values in this line"},
        {"a module that does not exist", "sheet basic\n\ninclude missing\n", {}, "f.def:3: ",
         "Failed to open font definition file"},
        {"glyphs running off the sheet's right edge", "glyphHeight 8\nsheet basic\nrange 41..50 at 40,0 width=2\n", {},
         "f.def:3: ", "Glyphs lie outside their 64 x 16 sheet"},
        {"glyphs below the sheet", "glyphHeight 8\nsheet basic\nrange 41..41 at 0,9 width=2\n", {}, "f.def:3: ",
         "Glyphs lie outside their 64 x 16 sheet"},
        {"a sheet without its image", "sheet basic\nsheet nothing\n", {}, "f.def:2: ", "Failed to read font sheet bitmap from"},
        {"one very long line", std::string(1 << 20, 'x') + "\n", {}, "f.def:1: ", "Failed to parse the following line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for every case, so that no module or sheet of an earlier one can make a
        // missing file appear.
        AssetFixture fixture;
        Font font;
        // Only basic.png is written, which is why the sheet called "nothing" has no image.
        Loaded loaded = loadFont(font, fixture, c.def, c.modules);
        // The printed error is cut to 300 characters because one case has a line of 1,048,576
        // characters, which the message might repeat.
        EXPECT_NE(loaded.error.find(c.where), std::string::npos) << loaded.error.substr(0, 300);
        EXPECT_NE(loaded.error.find(c.message), std::string::npos) << loaded.error.substr(0, 300);
        EXPECT_EQ(loaded.progress, 0u);
        EXPECT_TRUE(font.getGlyphs().empty());
        // Several cases get past a valid "sheet basic" before they fail, so this shows that the
        // sheet is not kept either.
        EXPECT_EQ(font.getSheet("basic"), nullptr);
    }
}

TEST(FontTest, DeeplyNestedModulesAreRefused) {
    AssetFixture fixture;
    std::map<std::string, std::string> modules;
    // Modules m0 to m39 each include the next, and m40 ends the chain. No module is included twice
    // and there is no cycle, so only the depth can be the reason for refusal.
    for (int i = 0; i < 40; ++i) modules["m" + std::to_string(i)] = "include m" + std::to_string(i + 1) + "\n";
    modules["m40"] = "glyphHeight 8\n";
    Font font;
    Loaded loaded = loadFont(font, fixture, "include m0\n", modules);
    EXPECT_NE(loaded.error.find("Invalid include statement"), std::string::npos) << loaded.error;
}

TEST(FontTest, MissingGlyphsFallBackToTheReplacementCharacter) {
    AssetFixture fixture;
    Font font;
    ASSERT_EQ(loadFont(font, fixture, "sheet basic\nglyphHeight 5\nrange 41..41 at 0,0 width=3\nrange FFFD..FFFD at 3,0 width=4\n").error,
              "");
    // Comparing addresses shows that both lookups reach the same stored glyph. They differ for a
    // character the font lacks: getGlyph turns to FFFD.
    EXPECT_EQ(&font.getGlyph('A'), font.findGlyph('A'));
    EXPECT_EQ(&font.getGlyph('z'), font.findGlyph(0xFFFD));

    // A font without FFFD still loads. Its absence matters only once a missing character is looked
    // up.
    Font bare;
    ASSERT_EQ(loadFont(bare, fixture, "sheet basic\nglyphHeight 5\nrange 41..41 at 0,0 width=3\n").error, "");
    // With nothing to fall back on, getGlyph ends the process, so the call goes through
    // crashLogOf, which hands back the log to search.
    std::string log = testutil::crashLogOf([&] { bare.getGlyph('z'); });
    EXPECT_NE(log.find("This font is missing the 'invalid' character, and an invalid character was encountered!"),
              std::string::npos);
}

} // namespace
