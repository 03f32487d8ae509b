/*
 * Defines named colours as compile-time constants and two lookup tables that turn a material or
 * dye name into one of them. Drawing code uses a constant directly when it knows the colour, and
 * goes through dyes() or rocks() when it works from a name. Many table entries refer to the
 * constants, so changing a constant also recolours the dyes or rocks built on it. Nothing here
 * changes after it is built.
 */
#pragma once
// The one palette every drawn asset takes its colours from, so that icons,
// interface pieces and textures look like one game.
#include <map>
#include <string>

#include "Canvas.h"

namespace pal {
inline constexpr Rgba clear{};
// The logo's light band skips pixels equal to exactly this colour so that the outline stays dark.
// A fill given the same value would stop catching the light too.
inline constexpr Rgba ink = Rgba::hex(0x1b1a24);      // outlines and dark text
inline constexpr Rgba shadow = Rgba::hex(0x3a3947);
inline constexpr Rgba grey = Rgba::hex(0x7d7b8c);
inline constexpr Rgba light = Rgba::hex(0xc9c6d6);
inline constexpr Rgba white = Rgba::hex(0xf4f2fa);
inline constexpr Rgba red = Rgba::hex(0xd8433c);
inline constexpr Rgba darkRed = Rgba::hex(0x8c2430);
inline constexpr Rgba orange = Rgba::hex(0xe8873a);
inline constexpr Rgba yellow = Rgba::hex(0xf2cf4a);
inline constexpr Rgba lime = Rgba::hex(0x9ad14b);
inline constexpr Rgba green = Rgba::hex(0x4aa851);
inline constexpr Rgba darkGreen = Rgba::hex(0x2c6b3f);
inline constexpr Rgba teal = Rgba::hex(0x2f9c95);
inline constexpr Rgba cyan = Rgba::hex(0x58c8e0);
inline constexpr Rgba blue = Rgba::hex(0x3d6fd1);
inline constexpr Rgba darkBlue = Rgba::hex(0x283f8c);
inline constexpr Rgba violet = Rgba::hex(0x7b52c9);
inline constexpr Rgba magenta = Rgba::hex(0xc64cc0);
inline constexpr Rgba pink = Rgba::hex(0xef8fbf);
inline constexpr Rgba brown = Rgba::hex(0x8a5a34);
inline constexpr Rgba darkBrown = Rgba::hex(0x573a25);
inline constexpr Rgba wood = Rgba::hex(0xb07f4c);
inline constexpr Rgba skin = Rgba::hex(0xe8b48e);
inline constexpr Rgba paper = Rgba::hex(0xeee3c4);

// Materials of ingots, dusts, tools and casings.
inline constexpr Rgba iron = Rgba::hex(0xb8b8c4);
inline constexpr Rgba copper = Rgba::hex(0xd17a45);
inline constexpr Rgba lead = Rgba::hex(0x6d6f8f);
inline constexpr Rgba tin = Rgba::hex(0xd9dde6);
inline constexpr Rgba silver = Rgba::hex(0xe6ebf2);
inline constexpr Rgba nickel = Rgba::hex(0xb5c49c);
inline constexpr Rgba gold = Rgba::hex(0xf0c13c);
inline constexpr Rgba steel = Rgba::hex(0x8e9aae);
inline constexpr Rgba brass = Rgba::hex(0xd2b055);
inline constexpr Rgba bronze = Rgba::hex(0xb98143);
inline constexpr Rgba silicon = Rgba::hex(0x5d6a7a);
inline constexpr Rgba uranium = Rgba::hex(0x7ee05a);
// Shared with the "stone" entry of rocks(), so tools and terrain shift together when it changes.
inline constexpr Rgba stone = Rgba::hex(0x8d8a86);
inline constexpr Rgba diamond = Rgba::hex(0x8ff0f0);
inline constexpr Rgba emerald = Rgba::hex(0x3ccf6e);
inline constexpr Rgba quartz = Rgba::hex(0xf0d8e8);
inline constexpr Rgba coal = Rgba::hex(0x2b2a30);
inline constexpr Rgba water = Rgba::hex(0x3b7fe0);
inline constexpr Rgba oil = Rgba::hex(0x2a2420);
inline constexpr Rgba petrol = Rgba::hex(0xe0b040);
inline constexpr Rgba refu = Rgba::hex(0x9be04a);
inline constexpr Rgba plutonium = Rgba::hex(0xd04ae0);

// The dye colours, by dye name: dyed blocks, dye items and lamps share them.
inline const std::map<std::string, Rgba>& dyes() {
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // reference. Keys are case-sensitive, and a const map has no operator[], so look names up with
    // find or at. "black" has its own value, slightly lighter than ink, so a black dyed area still
    // stands apart from an ink outline.
    static const std::map<std::string, Rgba> colours = {
        {"blue", blue},         {"red", red},           {"green", green},
        {"lime", lime},         {"darkGreen", darkGreen}, {"yellowGreen", Rgba::hex(0xc4d94a)},
        {"yellow", yellow},     {"brown", brown},       {"black", Rgba::hex(0x2a2833)},
        {"magenta", magenta},   {"cyan", cyan},         {"lightRed", Rgba::hex(0xf07a6e)},
        {"lightYellow", Rgba::hex(0xf7e79a)}, {"coral", Rgba::hex(0xf2866b)}, {"orange", orange},
        {"darkYellow", Rgba::hex(0xb89a2a)}, {"teal", teal}, {"darkBlue", darkBlue},
        {"pink", pink},         {"darkPink", Rgba::hex(0xc25a8e)}, {"redOrange", Rgba::hex(0xe35b32)},
        {"darkRed", darkRed},   {"darkBrown", darkBrown}, {"violet", violet},
        {"purple", Rgba::hex(0x8e3fa8)}, {"white", white},
    };
    return colours;
}

// The rock and earth materials, by texture name.
inline const std::map<std::string, Rgba>& rocks() {
    // Same lifetime and lookup rules as dyes(). Iteration follows the sorted names, not the order
    // written here, so "basalt" comes first and "stone" last.
    static const std::map<std::string, Rgba> colours = {
        {"stone", stone},           {"basalt", Rgba::hex(0x4a4a52)},    {"marble", Rgba::hex(0xe6e2dc)},
        {"limestone", Rgba::hex(0xd6caa4)}, {"granite", Rgba::hex(0xa8766a)}, {"ringwoodite", Rgba::hex(0x3f5fa8)},
        {"emerald", emerald},       {"sand", Rgba::hex(0xe3cf8e)},     {"clay", Rgba::hex(0x9aa0ad)},
        {"dirt", Rgba::hex(0x7a5236)},   {"lapis", Rgba::hex(0x2d4fb0)},
    };
    return colours;
}
} // namespace pal
