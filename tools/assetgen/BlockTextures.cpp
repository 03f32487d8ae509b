// Block face textures, "blocktex/<name>.png": 8 × 8 pixels per frame, frames
// stacked downwards. Each name is drawn by the rule its words call for
// (bricks, glass, ore, log, machine face ...), in the colour of its material.
// Clear materials also get a refraction map, "blockrefract/<name>.png".
#include <cmath>
#include <map>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Canvas.h"
#include "Palette.h"
#include "Rng.h"

namespace {

// The search may match only at position 0, so this tests for a prefix and does not look further
// along the string. An empty head matches any string.
bool startsWith(const std::string& s, const std::string& head) { return s.rfind(head, 0) == 0; }

const std::map<std::string, Rgba>& dyeColours() { return pal::dyes(); }

const std::map<std::string, Rgba>& stones() { return pal::rocks(); }

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
// The keys serve twice: they name the "ore/" textures to write, and ore() looks its nugget colour
// up by them.
const std::map<std::string, Rgba>& oreColours() {
    static const std::map<std::string, Rgba> colours = {
        {"copper", pal::copper}, {"iron", Rgba::hex(0xd8a07a)}, {"lead", pal::lead},     {"tin", pal::tin},
        {"silver", pal::silver}, {"uranium", pal::uranium},     {"nickel", pal::nickel}, {"diamond", pal::diamond},
        {"gold", pal::gold},     {"coal", pal::coal},           {"silicon", Rgba::hex(0x9fb4c8)},
    };
    return colours;
}

// Speckled surface: each pixel the base colour lightened or darkened a little.
Canvas speckled(const std::string& seed, Rgba base, float amount, int frames = 1) {
    // A new generator for each call, seeded from the text, keeps a texture independent of how many
    // others were drawn before it. Callers that pass the same seed and differ only in colour share
    // one grain.
    Rng rng("tex:" + seed);
    Canvas c(8, 8 * frames);
    // One number is drawn per pixel, row by row, and scales the pixel's whole colour. Swapping the
    // loops would hand the same numbers to other pixels and change the textures drawn this way.
    for (int y = 0; y < 8 * frames; ++y)
        for (int x = 0; x < 8; ++x) c.set(x, y, base.shade(1.0f + amount * static_cast<float>(rng.signedUnit())));
    return c;
}

// Four courses, each a row of brick above a row of mortar. The last mortar row is y = 7, so a tile
// placed below starts with a fresh course.
Canvas bricks(const std::string& seed, Rgba base) {
    Canvas c = speckled(seed, base, 0.08f);
    Rgba mortar = base.shade(0.55f).mix(pal::light, 0.25f);
    for (int row = 0; row < 4; ++row) {
        int y = row * 2 + 1;
        c.rect(0, y, 8, 1, mortar);
        // The upright joints alternate between x = 5 and x = 1, half of the 8 pixel tile apart.
        // Row 0 gets its joint at (5, 0) and row 1 at (1, 2), which gives the staggered bond.
        int x = row % 2 ? 1 : 5;
        c.set(x, y - 1, mortar);
    }
    return c;
}

// Drawn without noise, so the tint alone decides the result and the seed has no effect.
Canvas glass(const std::string& seed, Rgba tint) {
    (void)seed;
    // The pane is mostly see-through at alpha 70, while the rim at 220 is nearly solid and keeps
    // the block's outline visible. The rim goes on after the fill because both cover the edge
    // pixels.
    Canvas c(8, 8, tint.withAlpha(70));
    c.frame(0, 0, 8, 8, tint.shade(0.8f).withAlpha(220));
    // Three pixels in the upper left corner form a glint, strongest at (2, 2) and weaker to its
    // right and below.
    c.set(2, 2, pal::white.withAlpha(170));
    c.set(3, 2, pal::white.withAlpha(120));
    c.set(2, 3, pal::white.withAlpha(120));
    return c;
}

Canvas ore(const std::string& material) {
    Canvas c = speckled("ore:" + material, pal::stone, 0.1f);
    // The nuggets take their places from a generator of their own, apart from the one that made
    // the stone grain. Changing the speckle therefore does not move them.
    Rng rng("ore:" + material);
    // A material without an entry gets magenta, which stands out as a missing colour. The count
    // comes first because at() throws on an unknown key.
    Rgba colour = oreColours().count(material) ? oreColours().at(material) : pal::magenta;
    for (int i = 0; i < 4; ++i) {
        // The corner stays at 6 or less, which leaves room for the neighbours at x + 1 and y + 1
        // within the 8 pixel tile. Nuggets may overlap, and then the later one covers the earlier.
        int x = rng.below(7), y = rng.below(7);
        c.set(x, y, colour);
        c.set(x + 1, y, colour.shade(0.8f));
        c.set(x, y + 1, colour.shade(1.2f));
    }
    return c;
}

Canvas logSide(const std::string& wood, Rgba bark) {
    Canvas c = speckled("bark:" + wood, bark, 0.06f);
    // Grooves fall at x = 1, 4 and 7 and run the full height, so they continue unbroken through
    // logs stacked on each other.
    for (int x = 1; x < 8; x += 3) c.rect(x, 0, 1, 8, bark.shade(0.7f));
    return c;
}

// Painted from the outside in, each step covering the middle of the one before: a one pixel rim of
// bark, the wood, a darker ring and the 2 × 2 heart. Without noise, the two colours alone decide
// the result.
Canvas logEnd(const std::string& wood, Rgba bark, Rgba inside) {
    Canvas c(8, 8, bark);
    c.rect(1, 1, 6, 6, inside);
    c.frame(2, 2, 4, 4, inside.shade(0.8f));
    c.rect(3, 3, 2, 2, inside.shade(0.9f));
    (void)wood;
    return c;
}

// Two boards of three rows, each closed by a dark seam at row 3 or 7. The seed is fixed, so planks
// of different colours, such as the crate and the table, have the same grain.
Canvas planks(Rgba wood) {
    Canvas c = speckled("planks", wood, 0.06f);
    c.rect(0, 3, 8, 1, wood.shade(0.65f));
    c.rect(0, 7, 8, 1, wood.shade(0.65f));
    // One darker pixel per board, placed at different columns so that the two boards do not look
    // like copies.
    c.set(5, 1, wood.shade(0.75f));
    c.set(2, 5, wood.shade(0.75f));
    return c;
}

// A fluid: four frames of a gentle ripple.
Canvas fluid(const std::string& name, Rgba colour, uint8_t alpha) {
    Canvas c(8, 32);
    for (int f = 0; f < 4; ++f)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The phase moves 2.0 × 0.8 = 1.6 radians per frame, so four frames cover 6.4,
                // close to a full turn of 6.28, and the last frame leads back into the first.
                // Eight columns of 0.8 also make 6.4, which hides the seam between neighbouring
                // tiles.
                float wave = std::sin((x + y * 0.5f + f * 2.0f) * 0.8f);
                // The wave lies between -1 and 1, so the shade stays between 0.88 and 1.12. The
                // frame number times 8 gives the frame's first row.
                c.set(x, f * 8 + y, colour.shade(1.0f + 0.12f * wave).withAlpha(alpha));
            }
    (void)name;
    return c;
}

// The refractive indices of the clear materials. Refined uranium and
// plutonium are solutions in water and take its index.
namespace refractive {
constexpr float water = 1.33f, glass = 1.5f, crudeOil = 1.47f, petrol = 1.44f;
}

// A refraction map for a colour image: the index in every pixel's green byte
// (the renderer reads green × 10 / 255), red and blue 0 (no waves, no
// roughness), the colour image's size, as the voxelizer requires.
Canvas refraction(const Canvas& colour, float index) {
    // The factor 25.5 is 255 / 10, the reverse of the renderer's formula. Glass at 1.5 gives
    // 38.25, stored as 38 and read back as about 1.49. An index above 10 would not fit the byte.
    const auto green = static_cast<uint8_t>(std::lround(index * 25.5f));
    // The size is taken from the colour image, so an animated fluid gets a map of 8 × 32 with the
    // same value in all four frames.
    return Canvas(colour.width(), colour.height(), Rgba(0, green, 0, 0));
}

// Machine faces: a framed panel, with a mark telling what the face does.
Canvas machineFace(const std::string& machine, const std::string& face) {
    static const std::map<std::string, Rgba> bodies = {
        {"combustionGenerator", Rgba::hex(0x8a6a4a)}, {"dynamo", pal::copper},          {"blockPlacer", pal::steel},
        {"blockBreaker", pal::steel},                 {"engineeringTable", pal::wood},  {"incinerator", Rgba::hex(0x6a4a4a)},
        {"itemExtractor", pal::steel},                {"logicBox", pal::darkGreen},     {"oilRefinery", pal::lead},
        {"pump", pal::blue.shade(0.8f)},              {"quartzClock", pal::quartz.shade(0.8f)}, {"steamGenerator", Rgba::hex(0xa0523a)},
        {"nuclearReactor", pal::lead},                {"chemicalReactor", pal::steel},
        {"accumulator", Rgba::hex(0x4a6a8a)},
    };
    // Machines without an entry get a steel body. The belt junction relies on this, as its name is
    // not in the table.
    Rgba body = bodies.count(machine) ? bodies.at(machine) : pal::steel;
    // The seed holds both machine and face, so the sides of one block do not repeat the same
    // grain.
    Canvas c = speckled(machine + "/" + face, body, 0.04f);
    c.frame(0, 0, 8, 8, body.shade(0.6f));
    // The art is 6 × 6 and starts at (1, 1), so it fills the inside of the frame and leaves the
    // frame itself alone.
    auto mark = [&](const std::vector<std::string>& art, Rgba colour) { c.art(1, 1, art, {{'x', colour}}); };
    // The tests run in order and the first match wins. The prefix tests look at the start of the
    // name, so "dataOutput" and "electricInput" pass them by and reach their own branches. The
    // working front draws the same ink ring as the idle one, then fills its 2 × 2 hole at (3, 3)
    // with orange.
    if (face == "output" || startsWith(face, "output")) mark({"......", "..xx..", ".x..x.", ".x..x.", "..xx..", "......"}, pal::orange);
    else if (face == "input" || startsWith(face, "input")) mark({"......", "..xx..", ".xxxx.", ".xxxx.", "..xx..", "......"}, pal::blue);
    else if (face == "electricInput") mark({"...x..", "..xx..", ".xxxx.", "..xx..", "..x...", "......"}, pal::yellow);
    else if (face == "data" || face == "dataInput" || face == "dataOutput")
        mark({"......", ".x..x.", "......", "......", ".x..x.", "......"}, face == "dataOutput" ? pal::orange : pal::lime);
    else if (face == "top") mark({"......", ".xxxx.", "......", ".xxxx.", "......", ".xxxx."}, body.shade(0.5f));
    else if (face == "front" || face == "icon" || face == "dormant")
        mark({"......", ".xxxx.", ".x..x.", ".x..x.", ".xxxx.", "......"}, pal::ink);
    else if (face == "frontOn" || face == "reacting" || face == "placing")
        mark({"......", ".xxxx.", ".x..x.", ".x..x.", ".xxxx.", "......"}, pal::ink), c.art(3, 3, {"yy", "yy"}, {{'y', pal::orange}});
    else if (face == "bottom") c.rect(1, 1, 6, 6, body.shade(0.7f));
    else { // side: rivets
        // Besides "side", any face name that no test above knows ends here. A misspelt name
        // therefore yields a plain riveted panel and no error.
        c.set(1, 1, body.shade(1.3f));
        c.set(6, 1, body.shade(1.3f));
        c.set(1, 6, body.shade(1.3f));
        c.set(6, 6, body.shade(1.3f));
    }
    return c;
}

// The grain is seeded from the material alone, so the side images of one pot differ in nothing but
// the opening at the bottom. The top ignores the heat.
Canvas pot(const std::string& material, int heat, bool top) {
    Rgba base = material == "iron" ? pal::iron : pal::stone;
    Canvas c = speckled("pot:" + material, base, 0.07f);
    if (top) {
        c.rect(1, 1, 6, 6, pal::shadow);
        return c;
    }
    Rgba glow[4] = {pal::shadow, Rgba::hex(0x8a3a20), pal::orange, pal::yellow};
    // Bit 2 of the heat tells whether the fire is lit and the low two bits choose the glow. Heat 3
    // is unlit and shows the darkened base colour; heat 5 is lit and takes glow[1], the dull red.
    // The mask keeps the index within the four entries.
    bool lit = heat >= 4;
    c.rect(2, 5, 4, 2, lit ? glow[heat & 3] : base.shade(0.6f));
    return c;
}


// The marks that tell what a port or face does, 6 × 6 pixels at (1, 1):
// inputs blue, outputs orange, electric yellow, data lime.
void portMark(Canvas& c, const std::string& port) {
    // An x takes the colour passed in, while a y is yellow whatever the caller passes. The
    // electric output needs both: a yellow bolt with orange corners. A port name not listed below,
    // such as "blank", gets no mark.
    auto mark = [&](const std::vector<std::string>& art, Rgba colour) { c.art(1, 1, art, {{'x', colour}, {'y', pal::yellow}}); };
    if (port == "fluidInput") mark({"......", "..xx..", ".x..x.", ".x..x.", "..xx..", "......"}, pal::blue);
    else if (port == "fluidOutput") mark({"......", "..xx..", ".x..x.", ".x..x.", "..xx..", "......"}, pal::orange);
    else if (port == "electricInput") mark({"...y..", "..yy..", ".yyyy.", "..yy..", "..y...", "......"}, pal::yellow);
    else if (port == "electricOutput") mark({"x..y.x", "..yy..", ".yyyy.", "..yy..", "..y...", "x....x"}, pal::orange);
    else if (port == "data") mark({"......", ".x..x.", "......", "......", ".x..x.", "......"}, pal::lime);
}

// Casing plates: a riveted plate of the material with the port's mark.
Canvas casingFace(const std::string& material, Rgba metal, const std::string& port) {
    Canvas c = speckled("casing:" + material + "/" + port, metal, 0.04f);
    c.frame(0, 0, 8, 8, metal.shade(0.62f));
    if (port == "blank") {
        // The first element names std::pair because the bare braces after it have no type of their
        // own from which the list could be deduced.
        for (auto [x, y] : {std::pair{1, 1}, {6, 1}, {1, 6}, {6, 6}}) c.set(x, y, metal.shade(1.35f));
        c.rect(2, 4, 4, 1, metal.shade(0.8f));
    } else {
        // The inner frame must come before the mark. Both reach the outermost pixels of the 6 × 6
        // area, and the corners of the electric output mark would otherwise be painted over.
        c.frame(1, 1, 6, 6, metal.shade(0.75f));
        portMark(c, port);
    }
    return c;
}

// A machine face with a window: dark when idle, glowing when working. The
// light image of a glowing window makes it shine.
Canvas windowFace(const std::string& seed, Rgba body, Rgba window, bool lit) {
    Canvas c = speckled(seed, body, 0.04f);
    c.frame(0, 0, 8, 8, body.shade(0.6f));
    // The window covers pixels 2 to 5 both ways and the inner frame runs around it at 1 and 6, so
    // the two do not touch each other's pixels. The same window colour is dimmed to 0.35 when idle
    // and raised to 1.2 when lit.
    c.rect(2, 2, 4, 4, lit ? window.shade(1.2f) : window.shade(0.35f));
    c.frame(1, 1, 6, 6, body.shade(0.75f));
    if (lit) c.set(2, 2, window.shade(1.5f));
    return c;
}
// Black where nothing shines, and the plain window colour elsewhere. The rectangle has to match
// the window in windowFace; if one moves, the other must follow, or the glow falls on the body.
Canvas windowLight(Rgba window) {
    Canvas c(8, 8, Rgba(0, 0, 0, 255));
    c.rect(2, 2, 4, 4, window);
    return c;
}

// Data cable faces: dark insulation with the lime data line along the
// cable, a ring where it meets a neighbour, a cap at a free end.
Canvas cableFace(const std::string& kind, bool alongU) {
    const Rgba sheath = Rgba::hex(0x2f3640), line = pal::lime.shade(0.85f);
    Canvas c = speckled("dataCable:" + kind, sheath, 0.06f);
    if (kind == "connected") {
        c.frame(2, 2, 4, 4, line);
        c.rect(3, 3, 2, 2, sheath.shade(0.6f));
    } else if (kind == "tip") {
        c.frame(1, 1, 6, 6, sheath.shade(1.3f));
        c.rect(3, 3, 2, 2, line);
    } else if (alongU) {
        // Along u the line fills row 4 across all columns; otherwise it fills column 4 down all
        // rows.
        c.rect(0, 4, 8, 1, line);  // one texel: the cable is three voxels thick
    } else {
        c.rect(4, 0, 1, 8, line);
    }
    return c;
}

// Farmland: soil darker and richer with fertility, furrows along the
// orientation, the top darker and bluer the more water it holds.
Canvas farmland(bool xOrient, int water, int fertility, bool top, bool wetSide) {
    // Fertility runs from 0 to 3, so dividing by 3 spans the whole way from pale to dark soil; 2
    // gives about 0.67.
    Rgba soil = Rgba::hex(0xa08058).mix(Rgba::hex(0x4a3020), fertility / 3.0f);
    // Each step of water adds 0.12 of the blue, so a top with water 3 gets 0.36. A wet side is
    // fixed at two steps, 0.24, whatever water is passed, and a dry side gets none.
    if (top || wetSide) soil = soil.mix(Rgba::hex(0x2a3050), (wetSide ? 2 : water) * 0.12f);
    // The seed spells out the whole state, for example "farmland:x12t" for a top along x with
    // water 1 and fertility 2, so each variant has its own grain.
    Canvas c = speckled(std::string("farmland:") + (xOrient ? "x" : "y") + std::to_string(water) + std::to_string(fertility) +
                            (top ? "t" : wetSide ? "w" : "s"),
                        soil, 0.1f);
    if (top)
        for (int i = 1; i < 8; i += 2) {
            if (xOrient) c.rect(0, i, 8, 1, soil.shade(0.7f));
            else c.rect(i, 0, 1, 8, soil.shade(0.7f));
        }
    return c;
}

} // namespace

void generateBlockTextures(AssetTree& tree) {
    auto put = [&](const std::string& name, const Canvas& c) { tree.writePng("blocktex/" + name + ".png", c); };
    // A face of a clear material: its colours and its refraction map.
    auto putClear = [&](const std::string& name, const Canvas& c, float index) {
        // Both images carry the same name under different folders, and the map is made from the
        // very canvas written here, so their sizes cannot drift apart.
        put(name, c);
        tree.writePng("blockrefract/" + name + ".png", refraction(c, index));
    };

    for (auto& [name, colour] : stones()) put(name, speckled(name, colour, 0.1f));
    // The names must be keys of the rock palette, since at() throws on a missing one. The colour
    // is that of the plain stone, so block and bricks match.
    for (const char* stone : {"stone", "marble", "basalt", "limestone", "granite", "emerald"})
        put(std::string(stone) + "Bricks", bricks(stone, stones().at(stone)));
    put("bricks", bricks("bricks", Rgba::hex(0xb5553a)));
    for (auto& [name, colour] : dyeColours()) {
        // Brown bricks are left out here because the line after the loop writes that name from
        // pal::brown. Brown glass still uses the dye colour.
        if (name != "brown") put(name + "Bricks", bricks(name, colour));
        putClear(name + "Glass", glass(name, colour), refractive::glass);
    }
    put("brownBricks", bricks("brown", pal::brown));
    putClear("glass", glass("glass", pal::light), refractive::glass);
    putClear("mirror", glass("mirror", pal::silver), refractive::glass);
    putClear("temperedGlass", glass("temperedGlass", pal::steel), refractive::glass);
    for (auto& [material, colour] : oreColours()) put("ore/" + material, ore(material));
    put("planks", planks(pal::wood));
    put("pebble", speckled("pebble", pal::stone, 0.12f));
    put("grass/top", speckled("grass", pal::green, 0.12f));
    Canvas grassSide = speckled("grassSide", stones().at("dirt"), 0.1f);
    // The turf covers the top two rows of the dirt, and the two single pixels below it hang down
    // as blades that break the straight edge.
    grassSide.rect(0, 0, 8, 2, pal::green);
    grassSide.set(2, 2, pal::green.shade(0.8f));
    grassSide.set(6, 2, pal::green.shade(0.8f));
    put("grass/side", grassSide);
    put("leaves", speckled("leaves", pal::darkGreen, 0.2f));
    put("mapleLeaves", speckled("mapleLeaves", Rgba::hex(0xc8502a), 0.2f));
    // The first colour of a pair is the bark, the second the wood inside. The side uses the bark
    // alone and the end needs both.
    const std::map<std::string, std::pair<Rgba, Rgba>> woods = {
        {"oak", {Rgba::hex(0x6a4a2c), pal::wood}},       {"birch", {Rgba::hex(0xe0dccf), Rgba::hex(0xd8c08a)}},
        {"rubber", {Rgba::hex(0x5a5040), Rgba::hex(0xc8b078)}}, {"pine", {Rgba::hex(0x4a3422), Rgba::hex(0xb0874f)}},
        {"maple", {Rgba::hex(0x7a4a34), Rgba::hex(0xc89a6a)}},  {"apple", {Rgba::hex(0x5e4634), Rgba::hex(0xbc9466)}},
    };
    for (auto& [wood, colours] : woods) {
        put(wood + "LogSide", logSide(wood, colours.first));
        put(wood + "LogTopBottom", logEnd(wood, colours.first, colours.second));
    }
    // The cactus is a log without a wood name; its textures give its icon.
    put("LogSide", logSide("cactus", Rgba::hex(0x3f8f4a)));
    put("LogTopBottom", logEnd("cactus", Rgba::hex(0x3f8f4a), Rgba::hex(0x8fc870)));
    put("crateSide", planks(pal::wood.shade(0.9f)));
    Canvas crateEnd = planks(pal::wood.shade(0.9f));
    crateEnd.frame(0, 0, 8, 8, pal::darkBrown);
    put("crateTopBottom", crateEnd);
    put("constructTableSide", planks(pal::wood));
    put("constructTableBottom", planks(pal::wood.shade(0.8f)));
    Canvas tableTop = planks(pal::wood.shade(1.1f));
    tableTop.art(1, 1, {"......", ".gg...", "..gg..", "...gg.", "......", "......"}, {{'g', pal::steel}});
    put("constructTableTop", tableTop);
    put("grindingBowlSide", speckled("grindingBowlSide", pal::stone, 0.08f));
    Canvas bowlTop = speckled("grindingBowlTop", pal::stone, 0.08f);
    bowlTop.rect(2, 2, 4, 4, pal::shadow);
    put("grindingBowlTop", bowlTop);
    put("chemicalReactor/burnt", speckled("burnt", Rgba::hex(0x2e2a28), 0.2f));
    put("chain", speckled("chain", pal::steel, 0.15f));
    put("copperWire", speckled("copperWire", pal::copper, 0.1f));
    put("fluidPipe", speckled("fluidPipe", pal::lead, 0.08f));
    put("blob", speckled("blob", Rgba::hex(0x7fd6a8), 0.1f));
    // The front has the body colour of the other faces but its own seed, so it is a fresh surface
    // and not the plain texture with a face on it.
    Canvas blobFront = speckled("blobFront", Rgba::hex(0x7fd6a8), 0.1f);
    blobFront.art(1, 2, {"k....k", "......", "..kk.."}, {{'k', pal::ink}});
    put("blobFront", blobFront);
    put("ruzu", speckled("ruzu", pal::orange, 0.1f));
    Canvas ruzuFront = speckled("ruzuFront", pal::orange, 0.1f);
    ruzuFront.art(1, 2, {"k....k", ".k..k.", "..kk.."}, {{'k', pal::ink}});
    put("ruzuFront", ruzuFront);
    put("crystals/lapis", speckled("crystalLapis", Rgba::hex(0x3a62d8), 0.2f));
    put("crystals/quartz", speckled("crystalQuartz", pal::quartz, 0.15f));
    put("crystals/emerald", speckled("crystalEmerald", pal::emerald, 0.2f));
    put("torchSide", speckled("torch", pal::wood, 0.1f));
    put("torchBottom", speckled("torchBottom", pal::wood.shade(0.8f), 0.1f));
    put("torchTop", speckled("torchTop", pal::yellow, 0.15f));

    // The alpha sets how far one sees into the fluid: water at 200 is the clearest and oil at 250
    // almost opaque. putClear gives the map the same four frames.
    putClear("fluid/water", fluid("water", pal::water, 200), refractive::water);
    putClear("fluid/oil", fluid("oil", pal::oil, 250), refractive::crudeOil);
    putClear("fluid/petrol", fluid("petrol", pal::petrol, 220), refractive::petrol);
    putClear("fluid/refu", fluid("refu", pal::refu, 220), refractive::water);
    putClear("fluid/plutonium", fluid("plutonium", pal::plutonium, 220), refractive::water);

    for (const char* tier : {"wooden", "steel", "lead"}) {
        // The tier is a plain character pointer, so it is turned into a string before comparing;
        // == on two pointers would compare addresses and not the text.
        Rgba body = std::string(tier) == "wooden" ? pal::wood : std::string(tier) == "steel" ? pal::steel : pal::lead;
        Canvas side = speckled(std::string("barrel:") + tier, body, 0.06f);
        // Hoops at rows 1 and 6, equally far from both ends.
        side.rect(0, 1, 8, 1, body.shade(0.6f));
        side.rect(0, 6, 8, 1, body.shade(0.6f));
        put(std::string("barrel/") + tier + "/side", side);
        Canvas end = speckled(std::string("barrelEnd:") + tier, body, 0.06f);
        end.frame(1, 1, 6, 6, body.shade(0.6f));
        put(std::string("barrel/") + tier + "/top", end);
        put(std::string("barrel/") + tier + "/bottom", speckled(std::string("barrelBottom:") + tier, body.shade(0.8f), 0.06f));
    }

    // The face names become file names and also choose the mark in machineFace, so a name added
    // here needs a branch there or it comes out as a riveted side.
    const std::vector<std::pair<std::string, std::vector<std::string>>> machines = {
        {"blockPlacer", {"bottom", "icon", "placing", "side", "top"}},
        {"combustionGenerator", {"front", "frontOn", "output", "side", "top"}},
        {"dynamo", {"bottom", "icon", "side"}},
        {"engineeringTable", {"bottom", "electricInput", "side", "top"}},
        {"incinerator", {"bottom", "icon", "side", "top"}},
        {"itemExtractor", {"data", "electricInput", "output", "side"}},
        {"logicBox", {"dataInput", "dataOutput", "side"}},
        {"oilRefinery", {"electricInput", "input", "output", "side", "top"}},
        {"pump", {"electricInput", "input", "output", "side"}},
        {"quartzClock", {"bottom", "dataOutput", "side", "top"}},
        {"steamGenerator", {"front", "frontOn", "output", "top"}},
        {"nuclearReactor", {"dormant", "reacting"}},
    };
    for (const auto& [machine, faces] : machines)
        for (const std::string& face : faces) put(machine + "/" + face, machineFace(machine, face));
    put("accumulatorOutput", machineFace("accumulator", "output"));

    for (const char* material : {"stone", "iron"}) {
        // Heats 0 to 3 give the same unlit picture, as the low bits count only when bit 2 is set.
        // All eight are still written, so a state number maps straight to a file.
        for (int i = 0; i < 8; ++i) put(std::string("pot/") + material + "/side" + std::to_string(i), pot(material, i, false));
        put(std::string("pot/") + material + "/top", pot(material, 0, true));
    }

    const std::map<std::string, std::pair<Rgba, Rgba>> mushrooms = {
        {"oyster", {Rgba::hex(0xd8cbb0), Rgba::hex(0xf0e8d8)}},
        {"agaric", {pal::red, pal::white}},
        {"mycena", {Rgba::hex(0x8a6a4a), Rgba::hex(0xd8c0a0)}},
    };
    // The first colour is the cap and the second the stem, which also gives the slightly darker
    // underside.
    for (auto& [kind, colours] : mushrooms) {
        Canvas top = speckled("mushroomTop:" + kind, colours.first, 0.08f);
        if (kind == "agaric") top.art(1, 1, {"w....w", "...w..", "w.....", "....w.", ".w....", "....w."}, {{'w', pal::white}});
        put("mushrooms/" + kind + "/top", top);
        put("mushrooms/" + kind + "/bottom", speckled("mushroomBottom:" + kind, colours.second.shade(0.85f), 0.08f));
        Canvas profile(8, 8);
        // The cap fills rows 1 to 3 and the stem rows 4 to 7, down to the bottom edge, so the
        // mushroom stands on the ground. The icon reuses this picture.
        profile.rect(1, 1, 6, 3, colours.first);
        profile.rect(3, 4, 2, 4, colours.second);
        put("mushrooms/" + kind + "/profile", profile);
        put("mushrooms/" + kind + "/icon", profile);
    }

    // Machine casings of the multi-block structures, with their ports.
    for (auto [material, metal] : {std::pair{"tin", pal::tin}, {"steel", pal::steel}, {"lead", pal::lead}})
        for (const char* port : {"blank", "data", "electricInput", "electricOutput", "fluidInput", "fluidOutput"})
            put(std::string("casing/") + material + "/" + port, casingFace(material, metal, port));

    // Machines whose faces show whether they work, with the light of a lit window.
    struct Lit {
        // The two state words are used as file names, which is why the chemical reactor can say
        // "cold" and "hot" where the others say "off" and "on".
        const char* machine;
        const char* idle;
        const char* working;
        Rgba body, window;
    };
    for (const Lit& m : {Lit{"uraniumRefinery", "off", "on", pal::lead, pal::uranium},
                         Lit{"macerator", "off", "on", pal::steel, pal::red},
                         Lit{"electricFurnace", "off", "on", pal::tin, pal::orange},
                         Lit{"chemicalReactor", "cold", "hot", pal::steel, Rgba::hex(0xff7a30)}}) {
        // The seeds use the fixed words "idle" and "working" and not the file names, so renaming a
        // state would leave its grain unchanged.
        put(std::string(m.machine) + "/" + m.idle, windowFace(std::string(m.machine) + "/idle", m.body, m.window, false));
        put(std::string(m.machine) + "/" + m.working, windowFace(std::string(m.machine) + "/working", m.body, m.window, true));
        // The light image repeats the path of the working face under "blocklm/". The idle face
        // gets none, as its window does not glow.
        tree.writePng(std::string("blocklm/") + m.machine + "/" + m.working + ".png", windowLight(m.window));
    }
    put("accumulator/input", machineFace("accumulator", "input"));
    put("accumulator/output", machineFace("accumulator", "output"));
    for (int level = 0; level < 4; ++level) {
        // The seed is the same for all four levels, so the pictures differ in nothing but the lit
        // bars.
        Canvas c = speckled("substation", pal::steel.shade(0.85f), 0.04f);
        c.frame(0, 0, 8, 8, pal::steel.shade(0.5f));
        c.art(1, 1, {"..y...", ".yy...", "yyyy..", ".yy...", "y....."}, {{'y', pal::yellow}});
        // Bar b stands at x = 2 + b, starts at row 6 - b and is b + 1 high, so all bars end on row
        // 6: the last covers rows 3 to 6 at x = 5. Level 0 lights one bar and level 3 all four.
        // The staircase fits beside the bolt without covering it.
        for (int bar = 0; bar < 4; ++bar) c.rect(2 + bar, 6 - bar, 1, bar + 1, bar < level + 1 ? pal::lime : pal::shadow);
        put("substation/lvl" + std::to_string(level), c);
    }
    {
        Canvas rig = speckled("miningRig", pal::steel, 0.04f);
        // Warning stripes along the edge: where x + y leaves 0 or 1 when divided by 4, the pixel
        // is yellow. The top row thus runs two yellow, two steel, and the pattern slants around
        // the corners.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 4 < 2 && (x == 0 || y == 0 || x == 7 || y == 7)) rig.set(x, y, pal::yellow);
        rig.rect(2, 2, 4, 4, pal::shadow);
        rig.rect(3, 3, 2, 2, pal::lead);
        put("miningRig/default", rig);
    }

    // The oak door: vertical boards in a darker frame.
    {
        Rgba oak = pal::wood.shade(0.92f);
        Canvas door = speckled("door", oak, 0.05f);
        for (int x : {2, 5}) door.rect(x, 0, 1, 8, oak.shade(0.7f));
        // Drawn after the boards, so the frame covers the ends of the two grooves.
        door.frame(0, 0, 8, 8, oak.shade(0.6f));
        put("door", door);
        // The icon is a copy with an iron handle pixel added; the door's own texture was already
        // written without it.
        Canvas icon = door;
        icon.set(5, 4, pal::iron);
        put("oakDoor", icon);
    }

    // Data cables: each face of a cable piece, by the side it faces.
    for (const char* side : {"West", "East", "South", "North", "Bottom", "Top"}) {
        std::string s = side;
        // Which axis runs along a face's texture columns (u) and rows (v).
        char u = (s == "West" || s == "East") ? 'y' : 'x';
        char v = (s == "Bottom" || s == "Top") ? 'y' : 'z';
        put("dataCable/" + s + "/connected", cableFace("connected", true));
        put("dataCable/" + s + "/tip", cableFace("tip", true));
        // A face can show a line only along its own two axes; the third points straight into it.
        // West has u = y and v = z, so it gets "yonly" as a row and "zonly" as a column, and no
        // "xonly".
        for (char axis : {'x', 'y', 'z'})
            if (axis == u || axis == v) put("dataCable/" + s + "/" + axis + "only", cableFace(std::string(1, axis) + "only", axis == u));
    }
    put("dataCable/icon", cableFace("xonly", true));

    // Farmland by orientation, water and fertility; water 0 is also the dry sides.
    for (bool xOrient : {true, false}) {
        std::string o = xOrient ? "xorient" : "yorient";
        for (int fertility = 0; fertility < 4; ++fertility) {
            std::string f = "/fertility" + std::to_string(fertility);
            // Water 0 is passed as not being a top, so it has neither furrows nor blue and can
            // serve the dry sides too.
            for (int water = 0; water < 4; ++water)
                put("farmland/" + o + "/water" + std::to_string(water) + f, farmland(xOrient, water, fertility, water > 0, false));
            // The water value 1 enters the seed alone, since a wet side has its tint fixed inside
            // farmland.
            put("farmland/" + o + "/wetSide" + f, farmland(xOrient, 1, fertility, false, true));
        }
    }

    // Electric lamps in the lamp colours, off and on; a lit lamp shines in its colour.
    for (auto [name, colour] : {std::pair{"white", pal::white}, {"red", pal::red}, {"green", pal::green}, {"blue", pal::blue},
                                {"yellow", pal::yellow}, {"cyan", pal::cyan}, {"magenta", pal::magenta}}) {
        for (bool on : {false, true}) {
            Canvas c(8, 8, pal::shadow);
            c.frame(0, 0, 8, 8, pal::ink);
            // The glass fills the whole inside of the ink frame. Off, it keeps a dim trace of the
            // lamp colour, so the lamps can be told apart unlit.
            c.rect(1, 1, 6, 6, on ? colour.shade(1.1f) : colour.shade(0.4f));
            c.set(2, 2, on ? pal::white : colour.shade(0.55f));
            std::string state = std::string(on ? "on/" : "off/") + name;
            put("electricLamp/" + state, c);
            if (on) {
                // The light covers the same 6 × 6 area as the glass and uses the plain colour,
                // without the brightening of the visible face.
                Canvas light(8, 8, Rgba(0, 0, 0, 255));
                light.rect(1, 1, 6, 6, colour);
                tree.writePng("blocklm/electricLamp/" + state + ".png", light);
            }
        }
    }

    // Indicator lights: four lamps, one per bit of the state.
    for (int state = 0; state < 16; ++state) {
        Canvas c(8, 8, pal::shadow);
        c.frame(0, 0, 8, 8, pal::ink);
        Canvas light(8, 8, Rgba(0, 0, 0, 255));
        const Rgba lamps[4] = {pal::red, pal::yellow, pal::green, pal::blue};
        // The 2 × 2 lamps sit in the corners of the frame in bit order, with two dark pixels
        // between them.
        const int at[4][2] = {{1, 1}, {5, 1}, {1, 5}, {5, 5}};
        for (int bit = 0; bit < 4; ++bit) {
            // The shift binds tighter than the mask, so this reads bit number "bit" of the state.
            // State 5 has bits 0 and 2 set and lights red at the upper left and green at the lower
            // left.
            bool lit = state >> bit & 1;
            c.rect(at[bit][0], at[bit][1], 2, 2, lit ? lamps[bit].shade(1.1f) : lamps[bit].shade(0.3f));
            if (lit) light.rect(at[bit][0], at[bit][1], 2, 2, lamps[bit]);
        }
        put("indicatorLights/state" + std::to_string(state), c);
        // State 0 would give an entirely black light image, so none is written for it.
        if (state) tree.writePng("blocklm/indicatorLights/state" + std::to_string(state) + ".png", light);
    }

    // Belt junction: the input, the three outputs (default grey, negative red,
    // positive green), the data underside and the top with its arrow.
    put("beltJunction/input", machineFace("beltJunction", "input"));
    put("beltJunction/data", machineFace("beltJunction", "data"));
    for (auto [name, colour] : {std::pair{"outputDefault", pal::grey}, {"outputNeg", pal::red}, {"outputPos", pal::green}}) {
        // Starts from the riveted side, since these face names would not get a mark of this colour
        // from machineFace.
        Canvas c = machineFace("beltJunction", "side");
        c.art(1, 1, {"......", ".xxxx.", ".xwwx.", ".xwwx.", ".xxxx.", "......"}, {{'x', colour}, {'w', colour.shade(1.5f)}});
        put(std::string("beltJunction/") + name, c);
    }
    // Top rows run from north (row 0) to south; items enter at the input side.
    const std::vector<std::vector<std::string>> arrows = {
        {"......", "...x..", "xxxxx.", "xxxxx.", "...x..", "......"},  // from the west, towards the east
        {"......", "..x...", ".xxxxx", ".xxxxx", "..x...", "......"},  // from the east
        {"..xx..", ".xxxx.", "xxxxxx", "..xx..", "..xx..", "..xx.."},  // from the south, towards the north (up)
        {"..xx..", "..xx..", "..xx..", "xxxxxx", ".xxxx.", "..xx.."},  // from the north
    };
    for (int s = 0; s < 4; ++s) {
        Canvas c = machineFace("beltJunction", "top");
        // The "top" face comes with dark stripes, so the inside is wiped with plain steel first;
        // otherwise they would show between the parts of the arrow.
        c.rect(1, 1, 6, 6, pal::steel.shade(0.8f));
        c.art(1, 1, arrows[s], {{'x', pal::yellow}});
        put("beltJunction/top/" + std::to_string(s), c);
    }
    {
        // The icon puts the arrow of side 0 on the riveted side face, which has no stripes to wipe
        // away.
        Canvas icon = machineFace("beltJunction", "side");
        icon.art(1, 1, arrows[0], {{'x', pal::yellow}});
        put("beltJunction/icon", icon);
    }

    // Icons of blocks whose looks are designed.
    {
        Canvas c(8, 8);
        // Painted back to front: the upright drum, its two lead bands, the crossbar over the drum,
        // and the uranium core at the centre of the bar.
        c.rect(2, 0, 4, 8, pal::steel);
        c.rect(2, 2, 4, 1, pal::lead);
        c.rect(2, 5, 4, 1, pal::lead);
        c.rect(0, 3, 8, 2, pal::steel.shade(0.8f));
        c.rect(3, 3, 2, 2, pal::uranium);
        put("centrifugeIcon", c);
        Canvas torch(8, 8);
        // The stick fills rows 3 to 7, the flame rows 1 and 2, and a single orange pixel at row 0
        // makes its tip lean to the left.
        torch.rect(3, 3, 2, 5, pal::wood);
        torch.rect(3, 1, 2, 2, pal::yellow);
        torch.set(3, 0, pal::orange);
        put("torchIcon", torch);
    }
}
