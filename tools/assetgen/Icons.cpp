// Interface images and item pictures, "images/<name>.png". Items and most
// icons are 8 × 8 pixel art (an item slot shows its icon at 8 × 8); sheets
// that widgets cut into cells have the sizes those widgets expect.
#include <cmath>
#include <functional>
#include <map>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Canvas.h"
#include "Palette.h"

namespace {

using Art = std::vector<std::string>;
using Keys = std::vector<std::pair<char, Rgba>>;

// The shading keys of one material colour: o outline, s shadow, b base,
// h highlight; plus fixed keys for ink, white, wood handles and dark wood.
Keys shades(Rgba base) {
    // Only o, s, b and h follow the base colour; the other keys stay the same whatever base is
    // passed. An art drawn entirely with fixed keys therefore looks the same for any base, and
    // changing its base argument has no visible effect. The '.' used for empty pixels has no entry
    // in the table.
    return {{'o', base.shade(0.45f)}, {'s', base.shade(0.72f)}, {'b', base},          {'h', base.shade(1.45f)},
            {'k', pal::ink},          {'w', pal::white},        {'t', pal::wood},     {'d', pal::darkBrown},
            {'g', pal::grey},         {'r', pal::red},          {'y', pal::yellow},   {'e', pal::green},
            {'u', pal::blue},         {'c', pal::cyan},         {'l', pal::light},    {'m', pal::magenta}};
}

// The canvas takes its width from the first row and its height from the number of rows, so the
// strings alone decide the picture size: the 5-character, 9-row text cursor becomes a 5 × 9 image.
// The art needs at least one row, because art[0] is read unconditionally, and later rows should
// match the first in length.
Canvas draw(const Art& art, const Keys& keys) {
    Canvas c(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
    c.art(0, 0, art, keys);
    return c;
}

// The type of the second argument picks the overload: a single colour is expanded through
// shades(), while a Keys table is used as given, which lets a picture give its letters its own
// meaning.
Canvas draw(const Art& art, Rgba base) { return draw(art, shades(base)); }

// A greyed, darkened copy: the "not yet done" state of achievement icons.
Canvas faded(const Canvas& c) {
    // Works on a copy, so the caller can still write the coloured original afterwards.
    Canvas out = c;
    for (int y = 0; y < c.height(); ++y)
        for (int x = 0; x < c.width(); ++x) {
            Rgba p = c.get(x, y);
            // The weights 3, 6 and 1 add up to 10, giving a brightness of 0 to 255 that is then
            // halved and raised by 30. White becomes 255 / 2 + 30 = 157 and black becomes 30, so
            // the result fits in uint8_t without wrapping and even black parts stay visible as
            // dark grey.
            uint8_t l = static_cast<uint8_t>((p.r * 3 + p.g * 6 + p.b) / 10 / 2 + 30);
            // Alpha is carried over unchanged, so the grey copy keeps the outline of the original
            // and its transparent pixels stay transparent.
            out.set(x, y, Rgba(l, l, l, p.a));
        }
    return out;
}

// Shapes shared by families.
const Art Ingot = {"........", "........", "...hhhh.", "..hbbbbs", ".hbbbbso", "hbbbbsoo", "sssssoo.", "........"};
// Also serves for powders that are not metals, such as flour, wood pulp and compost; only the base
// colour differs.
const Art Dust = {"........", "........", "...h....", "..hbb.h.", ".hbbbbb.", "hbbbbsbs", "sbsbssso", "........"};
// Stopper and glass use the fixed keys k and w, so only the contents (b, h, s and o) take the dye
// colour.
const Art Bottle = {"...kk...", "...ww...", "..wwww..", ".wbbbbw.", ".whbbbw.", ".wbbbsw.", ".wbssow.", "..wwww.."};
// The handle uses the fixed key t and stays wooden for each tool material; only the head is built
// from the base shades. The axe follows the same split.
const Art Pickaxe = {".obbbo..", "o....bo.", "....t.o.", "...t....", "..t.....", ".t......", "t.......", "........"};
const Art Axe = {"...obb..", "..obbbh.", "..otbbh.", "...t.bb.", "..t.....", ".t......", "t.......", "........"};
const Art CapsuleSmall = {"........", "...kk...", "..hbbs..", "..hbbs..", "..hbbs..", "..hbbs..", "...ss...", "........"};
const Art CapsuleLarge = {"...kk...", "..hbbs..", ".hbbbbs.", ".hbbbbs.", ".hbbbbs.", ".hbbbbs.", ".hbbbbs.", "..ssss.."};
const Art Gem = {"........", "..hhbb..", ".hbbbbs.", "hbbbbbso", ".sbbbso.", "..sbso..", "...so...", "........"};
const Art Lump = {"........", "...sb...", "..bbhs..", ".sbhbbs.", ".bbbbso.", "..sbso..", "........", "........"};
// Only the two-pixel-wide core, columns 3 and 4 in rows 2 to 6, uses the base colour. The charged
// and cheat batteries place their overlays relative to this core, so moving it means moving their
// offsets too.
const Art Battery = {"...gg...", "..kkkk..", "..kbbk..", "..kbbk..", "..kbbk..", "..kbbk..", "..kbbk..", "..kkkk.."};
// Case and lining are fixed ink and grey; the base colour shows in columns 3 and 4 of rows 1 to 6.
const Art Cell = {"..kkkk..", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", "..kkkk.."};

struct Family {
    const char* suffix;
    const Art* art;
};

// The keys become the first part of the file names, so renaming one renames its pictures. A new
// entry automatically gets a dust and an ingot picture, unless writeFamilies excludes it by name
// as it does uranium.
std::map<std::string, Rgba> metals() {
    return {{"iron", pal::iron},   {"copper", pal::copper}, {"lead", pal::lead},       {"tin", pal::tin},
            {"silver", pal::silver}, {"nickel", pal::nickel}, {"gold", pal::gold},   {"steel", pal::steel},
            {"brass", pal::brass}, {"bronze", pal::bronze}, {"silicon", pal::silicon}, {"uranium", pal::uranium}};
}

// The names come from the palette, so the set of dye bottles follows the palette's own list
// without a second table to keep in step.
std::map<std::string, Rgba> dyes() { return pal::dyes(); }

// A machine or tool picture plus its "todo" (greyed) and "done" forms.
void writePair(AssetTree& tree, const std::string& stem, const Canvas& done) {
    tree.writePng("images/" + stem + "Todo.png", faded(done));
    tree.writePng("images/" + stem + "Done.png", done);
}

// Strip of frames side by side.
Canvas strip(const std::vector<Canvas>& frames) {
    // The result is as wide as all frames together and as high as the tallest one. Four 16 × 16
    // frames give 64 × 16; an empty list gives a 0 × 0 canvas.
    int w = 0, h = 0;
    for (const Canvas& f : frames) w += f.width(), h = std::max(h, f.height());
    Canvas out(w, h);
    int x = 0;
    // The comma keeps both steps in the loop body: the frame is pasted at the current x first, and
    // only then does x move on by that frame's width. Frames of lesser height are aligned at the
    // top.
    for (const Canvas& f : frames) out.paste(f, x, 0), x += f.width();
    return out;
}

// Stacks two canvases, both aligned at the left edge. The height is the sum and the width the
// larger of the two, so two 10 × 8 arrows give a 10 × 16 sheet whose second state starts at row 8.
Canvas below(const Canvas& top, const Canvas& bottom) {
    Canvas out(std::max(top.width(), bottom.width()), top.height() + bottom.height());
    out.paste(top, 0, 0);
    out.paste(bottom, 0, top.height());
    return out;
}

// Draws the pictures that share a shape and differ mainly in colour. Each shape constant is
// combined with a colour table, and a few variants add a small overlay or bring their own art.
void writeFamilies(AssetTree& tree) {
    for (auto& [name, colour] : metals()) {
        // Uranium gets a dust picture but no ingot; its other picture is the fission cell drawn
        // further down.
        if (name != "uranium") tree.writePng("images/" + name + "Ingot.png", draw(Ingot, colour));
        tree.writePng("images/" + name + "Dust.png", draw(Dust, colour));
    }
    tree.writePng("images/flour.png", draw(Dust, Rgba::hex(0xf3ead6)));
    tree.writePng("images/woodPulp.png", draw(Dust, pal::wood));
    tree.writePng("images/compost.png", draw(Dust, Rgba::hex(0x4a3a28)));
    for (auto& [name, colour] : dyes()) tree.writePng("images/" + name + "Dye.png", draw(Bottle, colour));

    // Each entry yields both a pickaxe and an axe, so five materials produce ten files.
    const std::map<std::string, Rgba> toolHeads = {{"stone", pal::stone},   {"iron", pal::iron},   {"bronze", pal::bronze},
                                                   {"steel", pal::steel},   {"diamond", pal::diamond}};
    for (auto& [name, colour] : toolHeads) {
        tree.writePng("images/" + name + "Pickaxe.png", draw(Pickaxe, colour));
        tree.writePng("images/" + name + "Axe.png", draw(Axe, colour));
    }
    // Has its own art with a smaller head, so it stands outside the material table and has no
    // matching pickaxe.
    tree.writePng("images/basicAxe.png", draw({"........", "...ob...", "..obbh..", "..otbh..", "...t....", "..t.....", ".t......", "t......."},
                                              Rgba::hex(0x5a5866)));

    tree.writePng("images/capsuleSmallTin.png", draw(CapsuleSmall, pal::tin));
    tree.writePng("images/capsuleLargeTin.png", draw(CapsuleLarge, pal::tin));
    tree.writePng("images/capsuleSmallLead.png", draw(CapsuleSmall, pal::lead));
    tree.writePng("images/capsuleLargeLead.png", draw(CapsuleLarge, pal::lead));
    // Cheat capsules: a large capsule of the fluid's colour with a gold star.
    const std::map<std::string, Rgba> cheatFluids = {{"waterCheatCapsule", pal::water}, {"oilCheatCapsule", Rgba::hex(0x4a3f38)},
                                                     {"petrolCheatCapsule", pal::petrol}, {"refuCheatCapsule", pal::refu},
                                                     {"plutoniumCheatCapsule", pal::plutonium}, {"cheatCoolant", pal::cyan}};
    // The map holds complete file names rather than prefixes, because cheatCoolant does not end
    // like the others.
    for (auto& [name, colour] : cheatFluids) {
        Canvas c = draw(CapsuleLarge, colour);
        // The star is a 3 × 3 overlay covering columns 5 to 7 and rows 0 to 2, the top right
        // corner of the 8 × 8 capsule. It must come after the capsule is drawn, since it paints
        // over it.
        c.art(5, 0, {".y.", "yyy", ".y."}, {{'y', pal::yellow}});
        tree.writePng("images/" + name + ".png", c);
    }

    tree.writePng("images/diamond.png", draw(Gem, pal::diamond));
    tree.writePng("images/emerald.png", draw(Gem, pal::emerald));
    tree.writePng("images/quartz.png", draw({"........", "...h....", "..hbs...", "..hbs.h.", ".hbbshbs", ".hbbsbbs", "osssoss.", "........"}, pal::quartz));
    // The coal colour is adjusted before shades() derives outline, shadow and highlight from it,
    // so all four tones shift together and not just the base.
    tree.writePng("images/coal.png", draw(Lump, pal::coal.shade(1.3f)));
    tree.writePng("images/charcoal.png", draw(Lump, Rgba::hex(0x3d3129)));
    tree.writePng("images/pebble.png", draw({"........", "........", "........", "...hb...", "..hbbs..", "..sbso..", "........", "........"}, pal::stone));

    tree.writePng("images/battery.png", draw(Battery, pal::grey));
    Canvas charged = draw(Battery, pal::green);
    // The bolt is two pixels wide and starts at (3, 3), so it stays within the core columns 3 and
    // 4 and covers rows 3 to 5. The green core remains visible above and below it.
    charged.art(3, 3, {"y.", "yy", ".y"}, {{'y', pal::yellow}});
    tree.writePng("images/chargedBattery.png", charged);
    Canvas cheat = draw(Battery, pal::magenta);
    // This overlay is four pixels wide and starts one column further left than the bolt, so its
    // middle row also crosses the ink walls at columns 2 and 5.
    cheat.art(2, 3, {".yy.", "yyyy", ".yy."}, {{'y', pal::yellow}});
    tree.writePng("images/cheatBattery.png", cheat);
    // Built from its own art: the violet base forms a ring with fixed magenta corners around an
    // ink centre.
    tree.writePng("images/blackHoleBattery.png", draw({"...gg...", "..kkkk..", ".kmbbmk.", ".kbkkbk.", ".kbkkbk.", ".kmbbmk.", "..kkkk..", "........"}, pal::violet));

    tree.writePng("images/uraniumFissionCell.png", draw(Cell, pal::uranium));
    tree.writePng("images/plutoniumFissionCell.png", draw(Cell, pal::plutonium));
    // Differs from the shared cell in having grey lining across rows 1 and 6 as well, so the
    // coloured core is four rows high instead of six.
    tree.writePng("images/plutoniumCaptureCell.png", draw({"..kkkk..", ".kggggk.", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", ".kgbbgk.", ".kggggk.", "..kkkk.."}, pal::plutonium));
}

// Draws the items that each need an art of their own. The rows are read top to bottom and the
// letters are resolved through shades(), so the colour at the end of a call matters only where the
// art uses o, s, b or h.
void writeItems(AssetTree& tree) {
    // The name is the bare file stem; folder and extension are added here. The tree is captured by
    // reference, which is fine because the lambda is used only inside this function.
    auto w = [&](const std::string& name, const Art& art, Rgba base) { tree.writePng("images/" + name + ".png", draw(art, base)); };
    // Drawn with the fixed wood key alone, so the base passed here does not influence the picture.
    // The same holds for wheat, the paper sheet and the compass, which also use only fixed keys.
    w("stick", {"........", "......t.", ".....t..", "....t...", "...t....", "..t.....", ".t......", "........"}, pal::wood);
    w("chisel", {"........", "......bh", ".....bs.", "....ts..", "...t....", "..t.....", ".d......", "........"}, pal::steel);
    w("brick", {"........", "........", "..hhhhh.", ".hbbbbbo", "hbbbbbos", "sssssso.", "........", "........"}, Rgba::hex(0xb5553a));
    w("screwdriver", {"........", "......lg", ".....lg.", "....lg..", "...rr...", "..rrr...", ".rr.....", "r......."}, pal::steel);
    w("coil", {"........", ".hbhbhb.", "kssssssk", ".hbhbhb.", "kssssssk", ".hbhbhb.", "........", "........"}, pal::copper);
    // The glass bulb (w) and the stand (g) are fixed; only the liquid inside takes the water
    // colour.
    w("distiller", {"...gg...", "...gg...", "..gwwg..", ".gwbbwg.", ".gwbbwg.", "..gwwg..", "..g..g..", ".gg..gg."}, pal::water);
    w("electricDrill", {"........", ".yyyy...", "ykkkkyll", "ykkkkyl.", ".yyyy...", "..kk....", "..kk....", "........"}, pal::steel);
    w("rake", {"bbbbbbb.", "b.b.b.b.", "...t....", "...t....", "...t....", "...t....", "...t....", "...t...."}, pal::iron);
    w("wheat", {"...y....", "..yy.y..", "...yyy..", ".y.yy...", "..yyt...", "....t...", "....t...", "....t..."}, pal::yellow);
    w("rubberTreeSap", {"........", "...h....", "..hbb...", ".hbbbb..", ".bbbbs..", ".sbbso..", "..sso...", "........"}, Rgba::hex(0xe8e0b0));
    // With a base this dark the block is told apart from its edge by the highlight row on top and
    // the shadow and outline rows below, so all four base keys are needed.
    w("rubber", {"........", "........", ".hhhhhh.", "hbbbbbbo", "sbbbbbso", ".ssssoo.", "........", "........"}, Rgba::hex(0x39363d));
    w("steelClaws", {"........", ".h..h..h", ".b..b..b", ".b..b..b", ".bs.bs.b", "ooooooo.", "ttttttt.", "........"}, pal::steel);
    w("tinCopperBundle", {"........", ".ctctct.", ".ctctct.", ".ctctct.", ".kkkkkk.", ".ctctct.", ".ctctct.", "........"}, pal::tin);
    w("brassCopperBundle", {"........", ".cbcbcb.", ".cbcbcb.", ".cbcbcb.", ".kkkkkk.", ".cbcbcb.", ".cbcbcb.", "........"}, pal::brass);
    w("laser", {"........", "........", "kkkkk...", "kgggkrrr", "kgggkrrr", "kkkkk...", ".k......", "........"}, pal::steel);
    w("heatSink", {"b.b.b.b.", "b.b.b.b.", "b.b.b.b.", "b.b.b.b.", "bbbbbbb.", "sssssss.", "........", "........"}, pal::iron);
    w("turbine", {"...h....", "...hb...", "hh.bb...", ".hbkbbs.", "...bbs.s", "...bs...", "....s...", "........"}, pal::steel);
    w("alternator", {"........", ".kkkkkk.", "kcbcbcbk", "kbkkkkbk", "kckllkck", "kbkkkkbk", ".kkkkkk.", "........"}, pal::copper);
    w("fan1", {"........", "..hh....", "...hb...", ".s.kb.h.", ".sbk.hh.", "..bs....", "...ss...", "........"}, pal::steel);
    w("siliconSheet", {"........", "........", "..hhhhhh", ".hbbbbbo", "hbbbbbo.", "ooooo...", "........", "........"}, pal::silicon);
    w("quartzFork", {"b.b.b...", "b.b.b...", "bbbbb...", "..b.....", "..t.....", "..t.....", "..t.....", "..t....."}, pal::quartz);
    w("paperSheet", {"........", ".wwwww..", ".wllllw.", ".wwwwww.", ".wllllw.", ".wwwwww.", ".wwwwww.", "........"}, pal::paper);
    w("compass", {"..kkkk..", ".kwwwwk.", "kwwrwwwk", "kwwrrwwk", "kwwuuwwk", "kwwwuwwk", ".kwwwwk.", "..kkkk.."}, pal::white);
    w("carvedMap", {"........", ".hhhhhh.", ".hbsbbs.", ".hbbsbs.", ".hsbbbs.", ".hbbsbs.", ".ssssss.", "........"}, pal::wood);
    w("paperMap", {"........", ".wwwwww.", ".wuwwew.", ".weeuwe.", ".weuuew.", ".wwewwr.", ".wwwwww.", "........"}, pal::paper);
    // Rows 3 to 7 repeat the paper map exactly; the star is drawn into the first three rows. A
    // change to the map's lower part has to be made in both arts to keep them alike.
    w("cheatMap", {"....y...", ".wwwyyy.", ".wuwwyw.", ".weeuwe.", ".weuuew.", ".wwewwr.", ".wwwwww.", "........"}, pal::paper);
    w("jetpack", {"........", ".hb.hb..", ".bb.bb..", ".bbkbb..", ".bb.bb..", ".ss.ss..", ".ry.ry..", "..r..r.."}, pal::steel);
    w("mushroomLeather", {"........", ".bbbbbb.", "bhbbbbbs", "bbbsbbbs", "bbbbbhbs", "bbsbbbbs", ".ssssss.", "........"}, Rgba::hex(0xa0704a));
    w("runningShoes", {"........", "........", ".bb.....", ".bbh....", ".bbbbb..", ".bbbbbb.", ".wwwwwww", "........"}, pal::red);
    w("memoryChip", {"........", ".g.g.g..", "kkkkkkk.", "kebeebk.", "keeeebk.", "kkkkkkk.", ".g.g.g..", "........"}, pal::darkGreen);
    w("backpack", {"...dd...", "..d..d..", ".hbbbbs.", ".bbbbbs.", ".bkkkbs.", ".bbbbbs.", ".bbbbbs.", "..ssss.."}, pal::brown);
    w("apple", {"....e...", "...t....", ".bbbbb..", "bwbbbbs.", "bbbbbbs.", "bbbbbbs.", ".bbbbs..", "..s.s..."}, pal::red);
    // Same fruit outline as the apple. The leaf and stem become dark wood, the white glint becomes
    // a highlight of the base, and the base itself is browner.
    w("bakedApple", {"....d...", "...d....", ".bbbbb..", "bhbbbbs.", "bbbbbbs.", "bbbbbbs.", ".bbbbs..", "..s.s..."}, Rgba::hex(0xa8452c));
    w("cookedMushroom", {"........", "..hhhh..", ".hbbbbs.", "hbbbbbbs", "ssssssss", "...ww...", "...ww...", "........"}, Rgba::hex(0x9a5c34));
    w("dough", {"........", "........", "...hh...", "..hbbb..", ".hbbbbs.", ".sbbbbs.", "..ssss..", "........"}, Rgba::hex(0xf0e0b8));
    w("bread", {"........", "........", "..hhhh..", ".hbbbbs.", "hbsbsbbs", "bbbbbbbs", ".ssssss.", "........"}, Rgba::hex(0xc98a44));
    w("cheatGrower", {"....y...", "...yyy..", "....y...", "...e....", ".e.e.e..", "..eee...", "..ddd...", ".ddddd.."}, pal::green);
    w("cheatFertilizer", {"....y...", "...yyy..", ".hhhy...", "hbbbbs..", "hbddbs..", "hbbbbs..", "ssssss..", "........"}, pal::paper);
    w("upgradeIcon", {"...e....", "..eee...", ".eeeee..", "eeeeeee.", "..eee...", "..eee...", "..eee...", "........"}, pal::green);
    // Shares its round ink border with the efficiency upgrade below. The two are told apart by the
    // base colour and by the symbol, here a yellow bolt and there a green arrow.
    w("speedUpgrade", {"..kkkk..", ".kbbbbk.", "kbbyybbk", "kbyyybbk", "kbbyyybk", "kbbyybbk", ".kbbbbk.", "..kkkk.."}, pal::blue);
    w("efficiencyUpgrade", {"..kkkk..", ".kbbbbk.", "kbbeebbk", "kbeeeebk", "kbbeebbk", "kbbeebbk", ".kbbbbk.", "..kkkk.."}, pal::violet);
    // The cover uses the base keys and the page lines the fixed keys w and l, so recolouring the
    // base changes the cover but not the page. The two books below follow the same pattern.
    w("recipeBookIcon", {"........", ".hhhhhh.", ".hbwwwbo", ".hbllbbo", ".hbwwwbo", ".hbllbbo", ".ssssss.", "........"}, pal::brown);
    w("itemCheatBookIcon", {"......y.", ".hhhhhyy", ".hbwwwby", ".hbllbbo", ".hbwwwbo", ".hbllbbo", ".ssssss.", "........"}, pal::magenta);
    w("encyclopediaIcon", {"........", ".hhhhhh.", ".hbbwbbo", ".hbbbbbo", ".hbbwbbo", ".hbbwbbo", ".ssssss.", "........"}, pal::blue);
}

// Interface symbols: drawn in light colours so that a tint changes them little.
void writeInterface(AssetTree& tree) {
    // Works like the helper in writeItems; a local lambda is visible only in its own function, so
    // it is defined again here.
    auto w = [&](const std::string& name, const Art& art, Rgba base) { tree.writePng("images/" + name + ".png", draw(art, base)); };
    w("accept", {"........", "......e.", ".....ee.", "e...ee..", "ee.ee...", ".eee....", "..e.....", "........"}, pal::green);
    w("add", {"........", "...ww...", "...ww...", ".wwwwww.", ".wwwwww.", "...ww...", "...ww...", "........"}, pal::white);
    w("sub", {"........", "........", "........", ".wwwwww.", ".wwwwww.", "........", "........", "........"}, pal::white);
    w("alert", {"...yy...", "..yyyy..", "..ykky..", ".yykkyy.", ".yykkyy.", "yyyyyyyy", "yyykkyyy", "yyyyyyyy"}, pal::yellow);
    // The ring and the diagonal bar use one key, r, and the gaps between them are left empty, so
    // whatever lies behind the icon shows through.
    w("none", {"..rrrr..", ".r....r.", "r....r.r", "r...r..r", "r..r...r", "r.r....r", ".r....r.", "..rrrr.."}, pal::red);
    w("infoIcon", {"..uuuu..", ".uuwwuu.", "uuuuuuuu", "uuuwwuuu", "uuuwwuuu", "uuuwwuuu", ".uuwwuu.", "..uuuu.."}, pal::blue);
    w("leftArrow", {"........", "...w....", "..ww....", ".wwwwww.", ".wwwwww.", "..ww....", "...w....", "........"}, pal::white);
    w("rightArrow", {"........", "....w...", "....ww..", ".wwwwww.", ".wwwwww.", "....ww..", "....w...", "........"}, pal::white);
    // Pixel for pixel the same as rightArrow, stored under a second name. A change to the arrow's
    // shape must be made in both lines if they are to stay equal.
    w("coloredRightArrow", {"........", "....w...", "....ww..", ".wwwwww.", ".wwwwww.", "....ww..", "....w...", "........"}, pal::white);
    w("moveUp", {"........", "...ww...", "..wwww..", ".wwwwww.", "...ww...", "...ww...", "...ww...", "........"}, pal::white);
    // This is moveUp with its rows in reverse order, so the pair stays symmetric only if both are
    // edited together.
    w("moveDown", {"........", "...ww...", "...ww...", "...ww...", ".wwwwww.", "..wwww..", "...ww...", "........"}, pal::white);
    // The base is the skin colour and is used for the head alone; the body uses the fixed blue
    // key. The multiplayer icon keeps that split and adds a second figure in green.
    tree.writePng("images/singleplayer.png", draw({"...bb...", "..bbbb..", "..bbbb..", "...bb...", ".uuuuuu.", "uuuuuuuu", "uuuuuuuu", "........"},
                                                  pal::skin));
    w("multiplayer", {".bb..bb.", "bbbbbbbb", "bbbbbbbb", ".bb..bb.", "uuu.eee.", "uuuueeee", "uuuueeee", "........"}, pal::skin);
    w("settings", {"...bb...", ".b.bb.b.", "..bbbb..", "bbb..bbb", "bbb..bbb", "..bbbb..", ".b.bb.b.", "...bb..."}, pal::light);
    w("graphicsSettings", {"kkkkkkkk", "kccccc.k", "kcyccc.k", "kccceeck", "kceeeeek", "keeeeeek", "kkkkkkkk", "...kk..."}, pal::light);
    w("audioSettings", {"....w...", "...ww..w", ".www.w.w", ".www.w.w", ".www.w.w", "...ww..w", "....w...", "........"}, pal::white);
    w("keyBindings", {"........", "kkkkkkkk", "kwlwlwlk", "klwlwlwk", "kwwwwwwk", "kkkkkkkk", "........", "........"}, pal::white);
    w("exitIcon", {"hhhhh...", "h...h...", "h...h.r.", "h...hrrr", "h...h.r.", "h...h...", "hhhhh...", "........"}, pal::wood);
    w("random", {"wwwwwww.", "wkwwwkw.", "wwwwwww.", "wwwkwww.", "wwwwwww.", "wkwwwkw.", "wwwwwww.", "........"}, pal::white);
    w("trash", {"...gg...", ".gggggg.", "........", ".lglglg.", ".lglglg.", ".lglglg.", ".lglglg.", "..gggg.."}, pal::grey);
    w("create", {"...y....", ".y.y.y..", "..yyy...", "yyyyyyy.", "..yyy...", ".y.y.y..", "...y....", "........"}, pal::yellow);
    w("clone", {"llllll..", "l....l..", "l.wwwwww", "l.w....w", "llw....w", "..w....w", "..wwwwww", "........"}, pal::white);
    w("edit", {"......rr", ".....yrr", "....yyy.", "...yyy..", "..yyy...", ".tyy....", ".kt.....", "........"}, pal::yellow);
    w("reset", {"..www...", ".w...w..", "w.....w.", "w.....w.", "w...www.", ".w...w..", "..w.....", "........"}, pal::white);
    w("kick", {"........", "..bb....", "..bbb...", "..bbbbb.", "...bbbbb", "...bb...", "..bb....", ".bb....."}, pal::brown);
    w("heart", {"........", ".rr.rr..", "rwrrrrr.", "rrrrrrr.", ".rrrrr..", "..rrr...", "...r....", "........"}, pal::red);
    w("statsIcon", {"........", "......e.", "......e.", "...u..e.", "...u..e.", "r..u..e.", "r..u..e.", "wwwwwwww"}, pal::white);
    w("filterIcon", {"wwwwwww.", ".wwwww..", "..www...", "...w....", "...w....", "...w....", "...w....", "........"}, pal::white);
    w("filterRemove", {"........", ".r....r.", "..r..r..", "...rr...", "...rr...", "..r..r..", ".r....r.", "........"}, pal::red);
    // Twelve by twelve rather than 8 × 8: the strings set the size, and the triangle sits in rows
    // 4 to 7, which leaves four empty rows above and below it.
    w("dropdown", {"............", "............", "............", "............", "..wwwwwwww..", "...wwwwww...", "....wwww....",
                   ".....ww.....", "............", "............", "............", "............"},
      pal::white);
    // Fourteen rows of twelve characters, so this image is 12 × 14. The shaft fills rows 0 to 7,
    // the head rows 8 to 11, and the last two rows are empty.
    w("downArrow", {"....ww......", "....ww......", "....ww......", "....ww......", "....ww......", "....ww......", "....ww......",
                    "....ww......", ".wwwwwwww...", "..wwwwww....", "...wwww.....", "....ww......", "............", "............"},
      pal::white);
    w("achievementsTab", {"........", ".yyyyyy.", "yyyyyyyy", "yyyyyyyy", ".yyyyyy.", "...yy...", "..yyyy..", ".dddddd."}, pal::yellow);
    w("progressionTree", {"...u....", "...u....", ".u.u.u..", "..uuu...", "..e.e...", ".e...e..", "e.....e.", "........"}, pal::white);
    w("stoneAgeIcon", {"........", "..hbo...", ".hbbbo..", ".bbbbs..", "..bbs...", "...t....", "...t....", "...t...."}, pal::stone);
    w("treeIcon", {"...e....", "..eee...", ".eeeee..", "eeeeeee.", ".eeeee..", "...t....", "...t....", "..ttt..."}, pal::green);
    w("worldBasics", {"..uuuu..", ".uueeuu.", "uueeeuuu", "uuueeeeu", "ueeeuuuu", "uuueeeuu", ".uuuuuu.", "..uuuu.."}, pal::blue);
    w("worldAdvanced", {"..uuuu..", ".uueeuu.", "uueeeuuu", "uuueeeeu", "ueeeuuyu", "uuueeyyy", ".uuuuuy.", "..uuuu.."}, pal::blue);
    w("spawnPoint", {"...rr...", "..rwwr..", "..rwwr..", "...rr...", "...kk...", "...kk...", ".kkkkkk.", "........"}, pal::red);
    w("mapPin", {"..rrrr..", ".rrwrrr.", ".rrrrrr.", "..rrrr..", "...kk...", "...kk...", "...kk...", "...k...."}, pal::red);
    // Top and bottom are the two halves of mapPin, each 8 × 4, and stacked they give its outline
    // exactly. The head is white here instead of red, while the ink stem is unchanged. Reshaping
    // the pin means changing all three arts.
    w("mapPinTop", {"..wwww..", ".wwwwww.", ".wwwwww.", "..wwww.."}, pal::white);
    w("mapPinBottom", {"...kk...", "...kk...", "...kk...", "...k...."}, pal::white);
    // The odd size of 9 × 9 gives the cross a true centre pixel at (4, 4), which an even size
    // could not have.
    w("mapPanTool", {"....w....", "...www...", "....w....", ".w..w..w.", "wwwwwwwww", ".w..w..w.", "....w....", "...www...", "....w...."},
      pal::white);
    // Five pixels each way, so the ink dot at (2, 2) is the exact middle with two white pixels on
    // each side.
    w("crosshair", {"..w..", "..w..", "wwkww", "..w..", "..w.."}, pal::white);
    // The tip of the pointer is the top left pixel, (0, 0), so the image has no empty margin on
    // those two sides.
    w("cursor", {"k.......", "kk......", "kwk.....", "kwwk....", "kwwwk...", "kwwwwk..", "kwwkkk..", "kkk....."}, pal::white);
    w("textCursor", {"kk.kk", "..k..", "..k..", "..k..", "..k..", "..k..", "..k..", "..k..", "kk.kk"}, pal::white);
    w("loginIcon", {"hhhh....", "h..h....", "h..h.e..", "h..heee.", "h..h.e..", "h..h....", "hhhh....", "........"}, pal::wood);
    w("registerIcon", {"...bb...", "..bbbb..", "..bbbb..", "...bb...", ".uuuuee.", "uuuuueee", "uuuuuee.", "........"}, pal::skin);
    w("disconnectIcon", {"........", "kk....kk", "kkk..kkk", "..r..r..", "...rr...", "..r..r..", "kkk..kkk", "kk....kk"}, pal::red);
    // Online, offline and pending share one disc outline and differ in colour, with pending adding
    // ink hands. Keeping the outline equal means a change of state does not shift the icon.
    w("onlineIcon", {"........", "..eeee..", ".eeeeee.", ".eeeeee.", ".eeeeee.", ".eeeeee.", "..eeee..", "........"}, pal::green);
    w("offlineIcon", {"........", "..gggg..", ".gggggg.", ".gggggg.", ".gggggg.", ".gggggg.", "..gggg..", "........"}, pal::grey);
    w("pendingIcon", {"........", "..yyyy..", ".yykyyy.", ".yykyyy.", ".yykkky.", ".yyyyyy.", "..yyyy..", "........"}, pal::yellow);
    w("bannedIcon", {"..rrrr..", ".rr..rr.", "r....rrr", "r...rr.r", "r..rr..r", "r.rr...r", ".rr..rr.", "..rrrr.."}, pal::red);
    // The four channel discs use the same outline with one fixed key each. The letters in the art
    // decide the colour; the base argument merely repeats it, so recolouring a channel means
    // changing the letters.
    w("redChannel", {"........", "..rrrr..", ".rrrrrr.", ".rrrrrr.", ".rrrrrr.", ".rrrrrr.", "..rrrr..", "........"}, pal::red);
    w("greenChannel", {"........", "..eeee..", ".eeeeee.", ".eeeeee.", ".eeeeee.", ".eeeeee.", "..eeee..", "........"}, pal::green);
    w("blueChannel", {"........", "..uuuu..", ".uuuuuu.", ".uuuuuu.", ".uuuuuu.", ".uuuuuu.", "..uuuu..", "........"}, pal::blue);
    w("magentaChannel", {"........", "..mmmm..", ".mmmmmm.", ".mmmmmm.", ".mmmmmm.", ".mmmmmm.", "..mmmm..", "........"}, pal::magenta);
    w("dataInputs", {"........", "kkkkkk..", "keeeek..", "keuuuuu.", "keeeek..", "kkkkkk..", "........", "........"}, pal::green);
    // A left-to-right mirror image of dataInputs, row by row, so the blue bar leaves the box on
    // the other side.
    w("dataOutputs", {"........", "..kkkkkk", "..keeeek", ".uuuuuek", "..keeeek", "..kkkkkk", "........", "........"}, pal::green);
    w("wireActivated", {"........", "........", "...yy...", "bbbyybbb", "bbbyybbb", "...yy...", "........", "........"}, pal::copper);
    // Uses the shadow key s where the active wire uses b, so the idle wire is the same copper at
    // 0.72 shade. Both therefore follow a change of the copper colour.
    w("wireDeactivated", {"........", "........", "........", "ssssssss", "ssssssss", "........", "........", "........"}, pal::copper);
    w("outputBeltDefault", {"........", ".kkkkkk.", ".kggggk.", ".kglggk.", ".kggggk.", ".kkkkkk.", "........", "........"}, pal::grey);
    // Minus and plus share the ink frame of the default belt icon. The minus is a single white
    // row; the plus below adds one white pixel above and one below that row.
    w("outputBeltNeg", {"........", ".kkkkkk.", ".krrrrk.", ".kwwwwk.", ".krrrrk.", ".kkkkkk.", "........", "........"}, pal::red);
    w("outputBeltPos", {"........", ".kkkkkk.", ".keweek.", ".kwwwwk.", ".keweek.", ".kkkkkk.", "........", "........"}, pal::green);
    // Input and output share the same symbol and differ in the corner mark: bottom left for input,
    // bottom right and red for output. The fluid pair below uses the same corners, with green
    // instead of blue for input.
    w("electricInputIcon", {"....y...", "...yy...", "..yyyyy.", ".yyyyy..", "...yy...", "...y....", "uu......", "uuu....."}, pal::yellow);
    w("electricOutputIcon", {"....y...", "...yy...", "..yyyyy.", ".yyyyy..", "...yy...", "...y....", "......rr", ".....rrr"}, pal::yellow);
    w("fluidInputIcon", {"...u....", "..uuu...", ".uuuuu..", ".uuuwu..", ".uuuuu..", "..uuu...", "ee......", "eee....."}, pal::blue);
    w("fluidOutputIcon", {"...u....", "..uuu...", ".uuuuu..", ".uuuwu..", ".uuuuu..", "..uuu...", "......rr", ".....rrr"}, pal::blue);
    w("flameIcon", {"...r....", "..rr....", "..rrr.r.", ".rryrrr.", ".ryyyyr.", "rryyyyrr", "ryyyyyyr", ".rrrrrr."}, pal::red);
    // A white 4 × 2 patch on an otherwise empty 8 × 8 canvas. Laid over the memory chip picture of
    // the same size, it falls on columns 2 to 5 of rows 3 and 4, inside the chip's body.
    w("memoryChipColorLabel", {"........", "........", "........", "..wwww..", "..wwww..", "........", "........", "........"}, pal::white);
    w("tempCelsius", {"w.......", ".wwww...", "w.......", "w.......", "w.......", ".wwww...", "........", "........"}, pal::white);
    w("tempFahrenheit", {"w.......", ".wwwww..", ".w......", ".wwww...", ".w......", ".w......", "........", "........"}, pal::white);
    w("tempKelvin", {"........", ".w...w..", ".w..w...", ".www....", ".w..w...", ".w...w..", "........", "........"}, pal::white);
    w("pingError", {"........", ".r.....r", "..r...r.", "...r.r..", "....r...", "...r.r..", "..r...r.", ".r.....r"}, pal::red);
    // Signal bars, one more lit per quality step.
    for (int n = 1; n <= 4; ++n) {
        // A fresh canvas for each quality step; the unlit bars are drawn as well, so the four
        // images have the same outline.
        Canvas c(8, 8);
        for (int i = 0; i < 4; ++i) {
            // Heights are 2, 4, 6 and 8, so the last bar fills the full canvas height and a fifth
            // would not fit.
            int height = 2 + i * 2;
            // Bars are one pixel wide at x = 0, 2, 4 and 6, and 8 - height makes them all end on
            // the bottom row. For n = 2, the bars of height 2 and 4 are green and the other two
            // are in the shadow colour.
            c.rect(i * 2, 8 - height, 1, height, i < n ? pal::green : pal::shadow);
        }
        tree.writePng("images/ping" + std::to_string(n) + ".png", c);
    }
}

// Sheets that widgets cut into cells.
void writeSheets(AssetTree& tree) {
    // Switch: 27 × 8 cells; columns enabled, focused, disabled; rows off, on.
    Canvas sw(81, 16);
    // Three columns of 27 and two rows of 8 fill the 81 × 16 canvas exactly, so a new state needs
    // a larger canvas as well as a higher loop limit.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 2; ++row) {
            int x = col * 27, y = row * 8;
            bool on = row == 1;
            // Disabled is tested first and wins over on, so both disabled cells have a grey track
            // and only the knob's position tells off from on.
            Rgba track = col == 2 ? pal::grey : (on ? pal::green : pal::shadow);
            // Focus changes nothing but the rim; track and knob look the same as in the enabled
            // column.
            Rgba rim = col == 1 ? pal::yellow : pal::ink;
            sw.rect(x + 1, y + 1, 25, 6, track);
            sw.frame(x, y, 27, 8, rim);
            Rgba knob = col == 2 ? pal::light.shade(0.8f) : pal::white;
            // The knob is 10 pixels wide, covering columns 2 to 11 when off and 15 to 24 when on.
            // Inside the rim at columns 0 and 26 this leaves one pixel of track beyond the knob at
            // either end, so the two positions mirror each other.
            sw.rect(x + (on ? 15 : 2), y + 2, 10, 4, knob);
        }
    tree.writePng("images/switchUI.png", sw);

    // Key binding field: 64 × 12 cells stacked: idle, hovered, focused.
    Canvas keys(64, 36);
    // The index is the cell's place in the sheet, so the order of these colours must match idle,
    // hovered, focused.
    const Rgba faces[3] = {pal::shadow, pal::grey, pal::blue};
    for (int i = 0; i < 3; ++i) {
        keys.rect(1, i * 12 + 1, 62, 10, faces[i]);
        // Only the focused cell gets a yellow rim; hovering is shown by the face colour alone.
        keys.frame(0, i * 12, 64, 12, i == 2 ? pal::yellow : pal::ink);
        // A darker line in the second lowest row of the face, which spans rows 1 to 10 of the
        // cell. It is drawn after the face because it paints over it; in the third cell it lies at
        // y = 2 * 12 + 9 = 33.
        keys.rect(2, i * 12 + 9, 60, 1, faces[i].shade(0.7f));
    }
    tree.writePng("images/scancodePicker.png", keys);

    // Progress arrow 10 × 16: empty above, full below.
    Art arrow = {"..xx......", "..xxxx....", "..xxxxxx..", "xxxxxxxxxx", "xxxxxxxxxx", "..xxxxxx..", "..xxxx....", "..xx......"};
    // One art is drawn twice with different key tables, so the two states have the same outline.
    // Each half is 8 rows high, which puts the full arrow at rows 8 to 15.
    tree.writePng("images/progress.png",
                  below(draw(arrow, Keys{{'x', pal::shadow}}), draw(arrow, Keys{{'x', pal::white}})));

    // Flame 8 × 24: lit in rows 0 to 11, unlit in rows 12 to 23.
    Art flame = {"........", "...x....", "...xx...", "..xxx...", "..xxyx..", ".xxyyx..", ".xyyyxx.", ".xyzzyx.", "xxyzzyxx",
                 "xyzzzzyx", ".xyzzyx.", "..xxxx.."};
    // The letters mark zones rather than colours: x the outer flame, y the middle and z the core.
    // The unlit table maps x and y to the same shadow colour, so only the core still stands out.
    tree.writePng("images/flameStatus.png",
                  below(draw(flame, Keys{{'x', pal::red}, {'y', pal::orange}, {'z', pal::yellow}}),
                        draw(flame, Keys{{'x', pal::shadow}, {'y', pal::shadow}, {'z', pal::grey}})));

    // Pot temperature: four 16 × 16 frames, cold to glowing.
    std::vector<Canvas> pots;
    // One colour per frame, from cold to hot; the loop below relies on there being as many entries
    // as frames.
    const Rgba heat[4] = {pal::grey, pal::orange.shade(0.7f), pal::orange, pal::yellow};
    for (int f = 0; f < 4; ++f) {
        Canvas c(16, 16);
        // Frame f shows f + 1 bars, all in that frame's colour, so even the coldest frame has one.
        // Bar i starts at x = 3 + 3i and is 2 + 2i high; for i = 3 that is x = 12, height 8, top
        // row 5. Each bar ends on row 12, one empty row above the ink plate.
        for (int i = 0; i < f + 1; ++i) c.rect(3 + i * 3, 13 - i * 2 - 2, 2, 2 + i * 2, heat[f]);
        c.rect(1, 14, 14, 2, pal::ink);
        pots.push_back(c);
    }
    // Frames lie in the order they were pushed, so frame f starts at x = 16 * f in a 64 × 16
    // sheet.
    tree.writePng("images/potTemperature.png", strip(pots));

    // The menu background: stretched once over the window, so a calm vertical
    // gradient with a faint grid reads at any size.
    Canvas bg(128, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            // Dividing by 63, the last row index, makes the weight run from exactly 0 to exactly
            // 1, so both end colours are reached. The float divisor matters: integer division
            // would give 0 for each row but the last.
            Rgba c = Rgba::hex(0x2c3a5a).mix(Rgba::hex(0x151823), y / 63.0f);
            // Grid lines fall on multiples of 16, giving eight columns and four rows. The shade is
            // applied to the blended colour, so the lines follow the gradient, and the single
            // condition keeps crossings from being brightened twice.
            if (x % 16 == 0 || y % 16 == 0) c = c.shade(1.06f);
            bg.set(x, y, c);
        }
    tree.writePng("images/menuBackground.png", bg);
}

// Achievement pictures of machines, in "Todo" and "Done" forms.
void writeMachinePairs(AssetTree& tree) {
    // The stone and iron pots use identical arts and differ only in base colour, so a change to
    // the pot's shape belongs in both calls.
    writePair(tree, "stonePotIcon", draw({"........", "........", "o......o", "obbbbbbo", "obhbbbso", "obbbbbso", ".osssso.", "........"},
                                         pal::stone));
    writePair(tree, "ironPotIcon", draw({"........", "........", "o......o", "obbbbbbo", "obhbbbso", "obbbbbso", ".osssso.", "........"},
                                        pal::iron));
    writePair(tree, "steamGenerator", draw({"..l.l...", ".l.l....", "kkkkkkk.", "kbbbbbk.", "kbrrrbk.", "kbryrbk.", "kkkkkkk.", "........"},
                                           Rgba::hex(0xa0523a)));
    writePair(tree, "chemicalReactor", draw({"...kk...", "...ww...", "..wccw..", ".wccccw.", ".wcmmcw.", ".wmmmmw.", "..wwww..", "........"},
                                            pal::white));
    // This picture and the next bypass writePair, so the Done suffix is spelled out in the name
    // and only that form is written here.
    tree.writePng("images/maceratorDone.png", draw({"kkkkkkkk", "kbbbbbbk", "kbgwgwbk", "kbwgwgbk", "kbbbbbbk", "kbsssssk", "kkkkkkkk", "........"},
                                                  pal::steel));
    tree.writePng("images/electricFurnaceDone.png",
                  draw({"kkkkkkkk", "kbbbbbbk", "kbkkkkbk", "kbkyrkbk", "kbkrrkbk", "kbbbbbbk", "kkkkkkkk", "........"}, pal::tin));
}

// Player avatars: faces on a coloured ground.
void writeAvatars(AssetTree& tree) {
    // Builds an avatar in three layers: ground, skin, features. The order matters, because each
    // layer paints over the one before it and features drawn earlier would vanish under the skin.
    auto face = [&](const std::string& name, Rgba ground, Rgba skin, const Art& features) {
        Canvas c(8, 8, ground);
        // A 6 × 6 block placed at (1, 1), which leaves a one-pixel border of the ground colour
        // around the face.
        c.art(1, 1, {"bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb", "bbbbbb"}, {{'b', skin}});
        // Features are given in coordinates of the whole 8 × 8 image, so row 3 of the art is row 3
        // of the picture. The table is separate from shades(): h is here a darker tone of the
        // skin, used for hair, and features may use only k, w, r, h and y.
        c.art(0, 0, features, {{'k', pal::ink}, {'w', pal::white}, {'r', pal::red}, {'h', skin.shade(0.6f)}, {'y', pal::yellow}});
        tree.writePng("images/" + name + ".png", c);
    };
    face("kelmorvaneAvatar", pal::blue, pal::skin, {"........", ".hhhhhh.", "........", "..k..k..", "........", "...rr...", "........", "........"});
    face("ondrelAvatar", pal::darkGreen, Rgba::hex(0xc48a62), {"........", ".kkkkkk.", "........", "..w..w..", "..k..k..", "..kkkk..", "........", "........"});
    face("taviskAvatar", pal::violet, Rgba::hex(0xf0c8a8), {"........", ".yyyyyy.", ".y....y.", "..k..k..", "........", "..rrrr..", "........", "........"});
    // Uses the same ground, skin and features as the call above, so the two files show the same
    // picture under different names.
    face("tavrelAvatar", pal::violet, Rgba::hex(0xf0c8a8), {"........", ".yyyyyy.", ".y....y.", "..k..k..", "........", "..rrrr..", "........", "........"});
    // The skin argument is simply the face colour, so creatures and machines pass green, orange or
    // steel here.
    face("frogAvatar", pal::teal, pal::green, {"........", ".ww..ww.", ".wk..kw.", "........", "........", ".kkkkkk.", "........", "........"});
    face("blobAvatar", pal::darkBlue, Rgba::hex(0x7fd6a8), {"........", "........", "..w..w..", "..k..k..", "........", "...kk...", "........", "........"});
    face("ruzuAvatar", pal::darkRed, pal::orange, {"........", ".k....k.", "..k..k..", "..w..w..", "..k..k..", "...kk...", "........", "........"});
    face("maceratorAvatar", pal::shadow, pal::steel, {"........", ".kkkkkk.", ".k....k.", ".kwkkwk.", ".k....k.", ".kwkwkk.", "........", "........"});
    face("badAvatar", pal::ink, pal::grey, {"........", ".r....r.", "..r..r..", "...rr...", "...rr...", "..r..r..", ".r....r.", "........"});
}

} // namespace

// The one entry point of these helpers. The steps share nothing but the tree and none reads back
// what another wrote, so a new group of pictures can be added as a further call.
void generateIcons(AssetTree& tree) {
    writeFamilies(tree);
    writeItems(tree);
    writeInterface(tree);
    writeSheets(tree);
    writeMachinePairs(tree);
    writeAvatars(tree);
}
