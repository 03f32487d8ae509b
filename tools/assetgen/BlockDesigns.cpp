// The block design scripts: the shared helpers "scripts/blockDesign.lua"
// (with the material palettes), the shared scripts of the decorative
// families "spritegen/<name>.lua", and the own scripts of blocks whose looks
// are not face textures, "blocksprites/<block>/<block>Design.lua".
//
// Scripts draw 8 × 8 × 8 voxel maps with the designer's functions and export
// one frame per state; x grows East, y North, z up. Colours are 0xRRGGBB
// numbers from the palettes until they are put into a sprite.
#include <cstdio>
#include <map>

#include "AssetGen.h"
#include "AssetTree.h"
#include "Palette.h"

namespace blockdesigns {

// Two digits per channel keep every channel in its place: red 10, green 75, blue 0 gives
// "0x0a4b00", while a plain "%x" would give "0xa4b0" and the shifts in the scripts would read
// other channels. Alpha is dropped here; a script that needs one passes it to rgba() separately.
std::string hexOf(Rgba c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// The keys are written bare, as in "iron = 0x...", so each must be a valid Lua name and not a
// reserved word. std::map hands them over sorted, which keeps the text the same from run to run.
// An empty map gives "name = { },".
std::string luaTable(const std::string& name, const std::map<std::string, Rgba>& colours) {
    std::string out = "  " + name + " = {";
    // Lua allows a comma after the last entry of a table, so the last colour needs no special
    // case.
    for (const auto& [key, colour] : colours) out += " " + key + " = " + hexOf(colour) + ",";
    return out + " },\n";
}

// The palettes of the material families, the same colours the textures and
// item pictures take.
std::string palettes() {
    // The text defines one global, PALETTE, which the scripts index as in PALETTE.metals.copper. A
    // key renamed here reads as nil in a script that still uses the old name, and rgb() or shade()
    // then fails on its bit shift.
    std::string out = "PALETTE = {\n";
    // dye_of() finds its entry by cutting the suffix off the block's name, so these keys have to
    // be spelled exactly as they stand in the block names.
    out += luaTable("dyes", pal::dyes());
    // The engraved blocks look up their MATERIAL_NAME in this table and stop with an error when it
    // is absent. The dyed clay also needs the key "clay", and the cactus scripts need "sand".
    out += luaTable("rocks", pal::rocks());
    out += luaTable("metals", {{"iron", pal::iron}, {"copper", pal::copper}, {"lead", pal::lead}, {"tin", pal::tin},
                               {"steel", pal::steel}, {"uranium", pal::uranium}});
    out += luaTable("plants", {{"leaf", pal::green},
                               {"darkLeaf", pal::darkGreen},
                               {"paleLeaf", pal::lime},
                               {"autumnLeaf", Rgba::hex(0xc8502a)},
                               {"cactus", Rgba::hex(0x3f8f4a)},
                               {"wheat", Rgba::hex(0xe0c050)},
                               {"straw", Rgba::hex(0x8a7a5a)},
                               {"apple", pal::red},
                               {"tulip", pal::yellow}});
    out += luaTable("woods", {{"planks", pal::wood},
                              {"oak", Rgba::hex(0x6a4a2c)},
                              {"birch", Rgba::hex(0xe0dccf)},
                              {"rubber", Rgba::hex(0x5a5040)},
                              {"maple", Rgba::hex(0x7a4a34)},
                              {"dead", Rgba::hex(0x6e5e4e)},
                              {"compost", Rgba::hex(0x3e2c1e)}});
    // "rubber" is a key both here and in the woods table: this one colours the belt surface, the
    // other the trunk of the rubber sapling.
    out += luaTable("machine", {{"body", pal::steel},
                                {"dark", pal::shadow},
                                {"rubber", pal::coal},
                                {"warning", pal::yellow},
                                {"glow", pal::orange},
                                {"water", pal::water},
                                {"panel", pal::darkBlue},
                                {"cell", Rgba::hex(0x58a8e0)}});
    return out + "}\n";
}

// The colour helpers work on hex numbers; rgb() or rgba() converts the result last. shade() moves
// channels towards white above 1: 0x80 at 1.25 gives 128 + 127 * 0.25 = 159.75, rounded to 0xa0.
// seeded() hashes the text and swaps a zero state for 1, since shifts and xors would keep zero for
// good; its numbers stay below 1. speckle() draws one number per voxel, so a changed box or loop
// order alters everything drawn later from the same generator. for_belt_states() splits i into
// bits: 23 is active, North, frame 1.
const char* const Kit = R"LUA(
function rgb(hex) return color_from_rgb((hex >> 16) & 255, (hex >> 8) & 255, hex & 255) end
function rgba(hex, alpha) return color_from_rgba((hex >> 16) & 255, (hex >> 8) & 255, hex & 255, alpha) end

-- Lighter above 1 (towards white), darker below.
function shade(hex, factor)
  local function channel(c)
    local v = factor >= 1 and c + (255 - c) * (factor - 1) or c * factor
    v = math.floor(v + 0.5)
    if v < 0 then return 0 elseif v > 255 then return 255 end
    return v
  end
  return (channel((hex >> 16) & 255) << 16) | (channel((hex >> 8) & 255) << 8) | channel(hex & 255)
end

function mix(a, b, t)
  local function channel(shift)
    local x, y = (a >> shift) & 255, (b >> shift) & 255
    return math.floor(x + (y - x) * t + 0.5) << shift
  end
  return channel(16) | channel(8) | channel(0)
end

-- A box table: minimum corner included, maximum excluded.
function box(x0, y0, z0, x1, y1, z1) return {[0] = x0, [1] = x1, [2] = y0, [3] = y1, [4] = z0, [5] = z1} end
function fill(id, x0, y0, z0, x1, y1, z1, colour) vsp_fill_box(id, box(x0, y0, z0, x1, y1, z1), colour) end
function new_map() return vsp_new(8, 8, 8) end

-- A seeded generator, so that a look is the same on every run.
function seeded(text)
  local s = 2166136261
  for i = 1, #text do s = ((s ~ text:byte(i)) * 16777619) & 0xffffffff end
  if s == 0 then s = 1 end
  return function()
    s = s ~ ((s << 13) & 0xffffffff)
    s = s ~ (s >> 17)
    s = s ~ ((s << 5) & 0xffffffff)
    return s / 4294967296.0
  end
end

-- Fills a box voxel by voxel with the colour lightened or darkened by up to `amount`.
function speckle(id, rand, x0, y0, z0, x1, y1, z1, hex, amount, alpha)
  for z = z0, z1 - 1 do
    for y = y0, y1 - 1 do
      for x = x0, x1 - 1 do
        local c = shade(hex, 1 + amount * (rand() * 2 - 1))
        vsp_set_voxel(id, x, y, z, alpha and rgba(c, alpha) or rgb(c))
      end
    end
  end
end

-- The voxel of face `side` (0 West, 1 East, 2 South, 3 North, 4 Bottom, 5 Top)
-- at column u and row v of that face.
function face_voxel(side, u, v)
  if side == 0 then return 0, u, v
  elseif side == 1 then return 7, u, v
  elseif side == 2 then return u, 0, v
  elseif side == 3 then return u, 7, v
  elseif side == 4 then return u, v, 0
  else return u, v, 7 end
end

-- Facing blocks are drawn facing East, u along the facing and v across it;
-- turned() gives x and y for the horizontal side the block faces.
function turned(side, u, v)
  if side == 1 then return u, v
  elseif side == 0 then return 7 - u, 7 - v
  elseif side == 3 then return 7 - v, u
  else return v, 7 - u end
end

function put_box(id, side, u0, v0, z0, u1, v1, z1, colour)
  for z = z0, z1 - 1 do
    for v = v0, v1 - 1 do
      for u = u0, u1 - 1 do
        local x, y = turned(side, u, v)
        vsp_set_voxel(id, x, y, z, colour)
      end
    end
  end
end

SIDE_NAMES = {[0] = "West", "East", "South", "North", "Bottom", "Top"}

-- Collision mask colours of belts: the first byte marks the rollers, the
-- second the belt's surface (what a click on the belt tells apart).
MASK_ROLLER = color_from_rgba(255, 0, 0, 255)
MASK_SURFACE = color_from_rgba(0, 255, 0, 255)
MASK_BODY = color_from_rgba(0, 0, 255, 255)

-- A belt four voxels high from z0, running towards `side`: rails, a roller
-- at each end and the rubber surface whose ribs move with the frame (0 to 3).
function draw_belt(colour, mask, side, frame, z0, running)
  local m = PALETTE.machine
  put_box(colour, side, 0, 0, z0, 8, 1, z0 + 3, rgb(m.body))
  put_box(colour, side, 0, 7, z0, 8, 8, z0 + 3, rgb(m.body))
  put_box(mask, side, 0, 0, z0, 8, 1, z0 + 3, MASK_BODY)
  put_box(mask, side, 0, 7, z0, 8, 8, z0 + 3, MASK_BODY)
  put_box(colour, side, 1, 1, z0, 7, 7, z0 + 1, rgb(shade(m.body, 0.5)))
  put_box(mask, side, 1, 1, z0, 7, 7, z0 + 1, MASK_BODY)
  for _, u in ipairs({0, 7}) do
    put_box(colour, side, u, 1, z0 + 1, u + 1, 7, z0 + 4, rgb(shade(m.body, 0.7)))
    put_box(colour, side, u, 3, z0 + 2, u + 1, 5, z0 + 3, rgb(shade(m.body, 1.3)))
    put_box(mask, side, u, 1, z0 + 1, u + 1, 7, z0 + 4, MASK_ROLLER)
  end
  for u = 1, 6 do
    local rib = (u - 2 * frame) % 4 == 0
    put_box(colour, side, u, 1, z0 + 3, u + 1, 7, z0 + 4, rgb(rib and shade(m.rubber, 1.25) or m.rubber))
    put_box(mask, side, u, 1, z0 + 3, u + 1, 7, z0 + 4, MASK_SURFACE)
  end
  if running then
    put_box(colour, side, 3, 0, z0 + 1, 5, 1, z0 + 2, rgb(m.warning))
    put_box(colour, side, 3, 7, z0 + 1, 5, 8, z0 + 2, rgb(m.warning))
  end
end

-- The state names of facing blocks with a belt: active or inactive, the
-- side, the belt's frame.
function belt_state_name(active, side, frame)
  return (active and "active" or "inactive") .. SIDE_NAMES[side] .. frame
end

-- Calls draw(active, side, frame) for each of the 32 belt states.
function for_belt_states(draw)
  for i = 0, 31 do draw(i & 16 ~= 0, i & 3, (i >> 2) & 3) end
end

-- The dye of a dyed block, from its name ("darkRedPlanks": "darkRed").
function dye_of(suffix)
  local name = BLOCK_PURE_NAME
  local colour = name:sub(-#suffix) == suffix and PALETTE.dyes[name:sub(1, -#suffix - 1)]
  if not colour then error("no dye colour in the block name '" .. name .. "'") end
  return colour
end

-- A full block of wooden boards in a colour.
function draw_planks(colour, hex)
  local rand = seeded(BLOCK_PURE_NAME)
  speckle(colour, rand, 0, 0, 0, 8, 8, 8, hex, 0.06)
  for _, z in ipairs({3, 7}) do
    for u = 0, 7 do
      for side = 0, 3 do
        local x, y, zz = face_voxel(side, u, z)
        vsp_set_voxel(colour, x, y, zz, rgb(shade(hex, 0.7)))
      end
    end
  end
  for _, seam in ipairs({{2, 1}, {5, 5}}) do
    for side = 0, 3 do
      local x, y, z = face_voxel(side, seam[1], seam[2])
      vsp_set_voxel(colour, x, y, z, rgb(shade(hex, 0.75)))
    end
  end
end

-- A wooden pole four voxels thick, with rings of darker grain.
function draw_pole(colour, hex)
  local rand = seeded(BLOCK_PURE_NAME)
  speckle(colour, rand, 2, 2, 0, 6, 6, 8, hex, 0.05)
  for _, z in ipairs({1, 4, 6}) do
    fill(colour, 2, 2, z, 6, 6, z + 1, rgb(shade(hex, 0.8)))
  end
  fill(colour, 3, 3, 7, 5, 5, 8, rgb(shade(hex, 1.2)))
end

function export_state(state, colour, mask, light)
  local maps = {colormap = colour}
  if light then maps.lightspecmap = light end
  export_frame(state, maps)
  if mask then set_collision_mask(state, mask) end
end
)LUA";

// Slabs and stairs cut their base block's maps: the base's own look, halved.
const char* const Slab = R"LUA(use_script("blockDesign.lua")
-- A slab is its base block cut in half: state filled<i> keeps the half that
-- touches face i, state full the whole block. Every map and the collision
-- mask are cut alike.
local cleared = {
  [0] = box(4, 0, 0, 8, 8, 8), [1] = box(0, 0, 0, 4, 8, 8),
  [2] = box(0, 4, 0, 8, 8, 8), [3] = box(0, 0, 0, 8, 4, 8),
  [4] = box(0, 0, 4, 8, 8, 8), [5] = box(0, 0, 0, 8, 8, 4),
}
local function cut(id, face)
  local copy = vsp_clone(id)
  if face then vsp_fill_box(copy, cleared[face], TRANSPARENT) end
  return copy
end
local function slab(state, face)
  export_frame(state, {colormap = cut(SLAB_BASE_COLORMAP, face), biasmap = cut(SLAB_BASE_BIASMAP, face),
                       refractmap = cut(SLAB_BASE_REFRACTMAP, face), lightspecmap = cut(SLAB_BASE_LIGHTSPECMAP, face)})
  set_collision_mask(state, cut(SLAB_BASE_COLLISION_MASK, face))
end
for face = 0, 5 do slab("filled" .. face, face) end
slab("full", nil)
)LUA";

// Each state empties the upper quarter opposite the climb: entryWest clears x 4 to 7 at z 4 to 7,
// which leaves 384 of the 512 voxels. The cut is made in a clone because all four states start
// from the same base maps; cutting in place would leave the second state with two quarters
// missing. The collision mask gets the same cut, so that it keeps matching the visible shape.
const char* const Stairs = R"LUA(use_script("blockDesign.lua")
-- Stairs keep the lower half of their base block and the upper half on the
-- side they climb towards: entryWest climbs towards the west.
local cleared = {
  entryWest = box(4, 0, 4, 8, 8, 8), entryEast = box(0, 0, 4, 4, 8, 8),
  entrySouth = box(0, 4, 4, 8, 8, 8), entryNorth = box(0, 0, 4, 8, 4, 8),
}
local function cut(id, state)
  local copy = vsp_clone(id)
  vsp_fill_box(copy, cleared[state], TRANSPARENT)
  return copy
end
for _, state in ipairs({"entryWest", "entryEast", "entrySouth", "entryNorth"}) do
  export_frame(state, {colormap = cut(STAIRS_BASE_COLORMAP, state), biasmap = cut(STAIRS_BASE_BIASMAP, state),
                       refractmap = cut(STAIRS_BASE_REFRACTMAP, state), lightspecmap = cut(STAIRS_BASE_LIGHTSPECMAP, state)})
  set_collision_mask(state, cut(STAIRS_BASE_COLLISION_MASK, state))
end
)LUA";

// mix() goes 0.55 of the way from the plank colour to the dye, channel by channel: 100 towards 200
// gives 155. draw_planks() seeds its grain with the block's name, so each dyed block has its own
// pattern and keeps it on every run. A name that doesn't end in "Planks", or whose rest is no dye
// key, stops the script in dye_of().
const char* const DyedPlanks = R"LUA(use_script("blockDesign.lua")
-- Dyed planks: the boards of the planks, stained in the block's dye.
local colour = new_map()
draw_planks(colour, mix(PALETTE.woods.planks, dye_of("Planks"), 0.55))
export_state("default", colour)
)LUA";

// The suffix has to be the whole "WoodenPole": "darkRedWoodenPole" then leaves "darkRed", while
// "Pole" would leave "darkRedWooden", which is not a dye key.
const char* const DyedWoodenPole = R"LUA(use_script("blockDesign.lua")
-- A wooden pole stained in the block's dye.
local colour = new_map()
draw_pole(colour, mix(PALETTE.woods.planks, dye_of("WoodenPole"), 0.55))
export_state("default", colour)
)LUA";

// The share of 0.7 lets the dye dominate more than it does on wood: a channel of 100 in the clay
// and 200 in the dye becomes 170. The speckle then varies that colour by up to 6 percent.
const char* const DyedClay = R"LUA(use_script("blockDesign.lua")
-- Clay in the block's dye.
local colour = new_map()
speckle(colour, seeded(BLOCK_PURE_NAME), 0, 0, 0, 8, 8, 8, mix(PALETTE.rocks.clay, dye_of("Clay"), 0.7), 0.06)
export_state("default", colour)
)LUA";

// On each face the columns and rows 1 to 6 are visited. The outer ring of 20 voxels is darkened,
// the four in the middle are lightened, and the band between them keeps its speckle. Starting at 1
// leaves out the block's edges, whose voxels belong to two or three faces at once, so no face
// draws over its neighbour. The relief is colour alone: no voxel is removed or added.
const char* const Engraved = R"LUA(use_script("blockDesign.lua")
-- An engraved block: its material with a carved frame and a raised centre on
-- every face.
local hex = PALETTE.rocks[MATERIAL_NAME]
if not hex then error("no rock colour for the material '" .. MATERIAL_NAME .. "'") end
local colour = new_map()
speckle(colour, seeded(BLOCK_PURE_NAME), 0, 0, 0, 8, 8, 8, hex, 0.06)
for side = 0, 5 do
  for v = 1, 6 do
    for u = 1, 6 do
      local ring = u == 1 or u == 6 or v == 1 or v == 6
      local centre = u >= 3 and u <= 4 and v >= 3 and v <= 4
      if ring or centre then
        local x, y, z = face_voxel(side, u, v)
        vsp_set_voxel(colour, x, y, z, rgb(shade(hex, ring and 0.7 or 1.2)))
      end
    end
  end
end
export_state("default", colour)
)LUA";

// With no dye to look up, this script passes the plank colour to draw_pole() unmixed. The pole
// fills x and y 2 to 5 over the full height, with darker rings at z 1, 4 and 6 and a lighter core
// on the top end.
const char* const WoodenPole = R"LUA(use_script("blockDesign.lua")
local colour = new_map()
draw_pole(colour, PALETTE.woods.planks)
export_state("default", colour)
)LUA";

// The order matters, since each step draws over the one before: a solid wooden block, then the
// opening at z 6 and 7, then compost in z 1 to 5, then the dark hoops on the outside. The walls
// are one voxel thick and the floor at z 0 stays wood. Both speckles share one generator, so a
// change to the wooden box also changes the pattern of the compost.
const char* const CompostBin = R"LUA(use_script("blockDesign.lua")
-- A wooden bin, open at the top, full of compost.
local wood, colour = PALETTE.woods.planks, new_map()
local rand = seeded("compostBin")
speckle(colour, rand, 0, 0, 0, 8, 8, 8, wood, 0.06)
fill(colour, 1, 1, 6, 7, 7, 8, TRANSPARENT)
speckle(colour, rand, 1, 1, 1, 7, 7, 6, PALETTE.woods.compost, 0.15)
for _, z in ipairs({2, 5}) do
  for side = 0, 3 do
    for u = 0, 7 do
      local x, y, zz = face_voxel(side, u, z)
      vsp_set_voxel(colour, x, y, zz, rgb(shade(wood, 0.7)))
    end
  end
end
export_state("default", colour)
)LUA";

// The limit 6.5 is a squared radius. The voxel at (1, 3, 3) is just inside, with 6.25 + 0.25 + 0 =
// 6.5, so the fruit spans x 1 to 6 and z 1 to 5. The stalk starts at z 6, directly on top of it,
// and reaches the upper edge of the block. Voxels with x + y + z above 12 are lit, which puts the
// bright side up and to the north-east.
const char* const AppleFruit = R"LUA(use_script("blockDesign.lua")
-- An apple hanging from the leaves above on its stalk.
local colour, rand = new_map(), seeded("appleFruit")
local red = PALETTE.plants.apple
for z = 0, 7 do
  for y = 0, 7 do
    for x = 0, 7 do
      local dx, dy, dz = x - 3.5, y - 3.5, z - 3
      if dx * dx + dy * dy + dz * dz <= 6.5 then
        local light = (x + y + z > 12) and 1.25 or 1
        vsp_set_voxel(colour, x, y, z, rgb(shade(red, light + 0.08 * (rand() * 2 - 1))))
      end
    end
  end
end
fill(colour, 3, 3, 6, 4, 4, 8, rgb(PALETTE.woods.oak))
vsp_set_voxel(colour, 4, 3, 7, rgb(PALETTE.plants.leaf))
export_state("default", colour)
)LUA";

// The ribs take columns 1, 4 and 6 and the spines columns 2 and 5, so neither draws over the
// other. Spines sit in rows 1, 4 and 7 and change column from row to row: on the west face they
// are at 5, 2 and 5. Adding the side to the row makes the east face start at 2 instead. The light
// top leaves out the outer rim, which keeps the spines of row 7.
const char* const CactusLog = R"LUA(use_script("blockDesign.lua")
-- Cactus: green ribbed flesh with pale spines.
local hex, colour = PALETTE.plants.cactus, new_map()
speckle(colour, seeded("cactusLog"), 0, 0, 0, 8, 8, 8, hex, 0.06)
for side = 0, 3 do
  for v = 0, 7 do
    for _, u in ipairs({1, 4, 6}) do
      local x, y, z = face_voxel(side, u, v)
      vsp_set_voxel(colour, x, y, z, rgb(shade(hex, 0.72)))
    end
    if v % 3 == 1 then
      local x, y, z = face_voxel(side, (v + side) % 2 == 0 and 2 or 5, v)
      vsp_set_voxel(colour, x, y, z, rgb(PALETTE.rocks.sand))
    end
  end
end
fill(colour, 1, 1, 7, 7, 7, 8, rgb(shade(hex, 1.15)))
export_state("default", colour)
)LUA";

// The squared radius 10.5 keeps the drum within x and y 1 to 6, so the hubs at 0 and 7 stick out
// by one voxel and cover nothing of it. The generator is seeded anew for each state and draws once
// per drum voxel, so "off" and "on" have the same speckle and differ only in the band. The light
// map gets voxels only in "on". No mask is passed, so export_state() sets none.
const char* const Centrifuge = R"LUA(use_script("blockDesign.lua")
-- A steel drum with a hub on each side and a window band that glows green
-- while the refinery spins it.
local m = PALETTE.metals
for _, state in ipairs({"off", "on"}) do
  local colour, light, rand = new_map(), new_map(), seeded("centrifuge")
  for z = 0, 7 do
    for y = 0, 7 do
      for x = 0, 7 do
        local dx, dy = x - 3.5, y - 3.5
        if dx * dx + dy * dy <= 10.5 then
          local band = z >= 3 and z <= 4
          local hex = (z == 0 or z == 7) and shade(m.lead, 0.8) or band and (state == "on" and m.uranium or shade(m.uranium, 0.3)) or m.steel
          vsp_set_voxel(colour, x, y, z, rgb(shade(hex, 1 + 0.05 * (rand() * 2 - 1))))
          if band and state == "on" then vsp_set_voxel(light, x, y, z, rgba(m.uranium, 0)) end
        end
      end
    end
  end
  for _, hub in ipairs({box(0, 3, 3, 1, 5, 5), box(7, 3, 3, 8, 5, 5), box(3, 0, 3, 5, 1, 5), box(3, 7, 3, 5, 8, 5)}) do
    vsp_fill_box(colour, hub, rgb(m.lead))
  end
  export_state(state, colour, nil, light)
end
)LUA";

// Every state starts from new maps, since draw_belt() draws into the ones it is given. A rib lies
// where (u - 2 * frame) % 4 is 0 within u 1 to 6: at 4 in frame 0, at 2 and 6 in frame 1, at 4
// again in frame 2. Frames 2 and 3 therefore repeat frames 0 and 1. With z0 at 0 the belt fills z
// 0 to 3.
const char* const ConveyorBelt = R"LUA(use_script("blockDesign.lua")
-- A half-height belt; its ribs move on by two voxels a frame.
for_belt_states(function(active, side, frame)
  local colour, mask = new_map(), new_map()
  draw_belt(colour, mask, side, frame, 0, active)
  export_state(belt_state_name(active, side, frame), colour, mask)
end)
)LUA";

// Machines with a belt on top: a body drawn by `body` below the belt.
const char* const BeltMachine = R"LUA(
local function machine_states(body_colour, detail, suffix_of)
  for_belt_states(function(active, side, frame)
    local colour, mask, light = new_map(), new_map(), new_map()
    speckle(colour, seeded(BLOCK_PURE_NAME), 0, 0, 0, 8, 8, 4, body_colour, 0.04)
    fill(mask, 0, 0, 0, 8, 8, 4, MASK_BODY)
    fill(colour, 0, 0, 3, 8, 8, 4, rgb(shade(body_colour, 0.7)))
    detail(colour, light, active, side)
    draw_belt(colour, mask, side, frame, 4, active)
    for _, suffix in ipairs(suffix_of and {"Neg", "Pos"} or {""}) do
      local c = colour
      if suffix ~= "" then
        c = vsp_clone(colour)
        suffix_of(c, side, suffix == "Pos")
      end
      export_state(belt_state_name(active, side, frame) .. suffix, c, mask, light)
    end
  end)
end
)LUA";

// This text calls machine_states(), a local of BeltMachine, and so runs only when joined on behind
// it. The vents at u 2 and 5 replace coil voxels and must be drawn after the copper. The light map
// is filled only while active; otherwise it is exported empty. Everything here stays below z 4,
// where the belt begins.
const char* const BeltMotor = R"LUA(
-- A belt motor: a housing with copper coils, vents that glow while it runs,
-- and the belt it drives on top.
machine_states(PALETTE.machine.body, function(colour, light, active, side)
  local glow = PALETTE.machine.glow
  put_box(colour, side, 1, 0, 1, 7, 1, 3, rgb(PALETTE.metals.copper))
  put_box(colour, side, 1, 7, 1, 7, 8, 3, rgb(PALETTE.metals.copper))
  for _, u in ipairs({2, 5}) do
    put_box(colour, side, u, 0, 1, u + 1, 1, 3, rgb(active and glow or PALETTE.machine.dark))
    put_box(colour, side, u, 7, 1, u + 1, 8, 3, rgb(active and glow or PALETTE.machine.dark))
    if active then
      put_box(light, side, u, 0, 1, u + 1, 1, 3, rgba(glow, 0))
      put_box(light, side, u, 7, 1, u + 1, 8, 3, rgba(glow, 0))
    end
  end
end)
)LUA";

// In put_box() u runs along the facing, so u 0 is the back whichever way the block faces. The
// teeth form a checkerboard, drawn where v + z is even. The warning stripe is drawn last and
// covers the row at z 3, which leaves teeth in z 0 to 2, four in each row.
const char* const BlockBreaker = R"LUA(
-- A block breaker: grinding teeth on its back, where the block it breaks lies.
machine_states(shade(PALETTE.machine.body, 0.9), function(colour, light, active, side)
  local teeth = active and shade(PALETTE.metals.iron, 1.2) or PALETTE.metals.iron
  for v = 0, 7 do
    for z = 0, 3 do
      if (v + z) % 2 == 0 then put_box(colour, side, 0, v, z, 1, v + 1, z + 1, rgb(teeth)) end
    end
  end
  put_box(colour, side, 0, 0, 3, 1, 8, 4, rgb(PALETTE.machine.warning))
end)
)LUA";

// Only the blades tell active from inactive on the housing, by a lighter steel; the wheat-coloured
// row below them is the same in both. As for the breaker, u 0 puts them on the back, and no light
// voxels are set.
const char* const Harvester = R"LUA(
-- A harvester: green housing with blades on its back, towards the crop.
machine_states(PALETTE.plants.darkLeaf, function(colour, light, active, side)
  local blade = active and shade(PALETTE.metals.steel, 1.3) or PALETTE.metals.steel
  for _, v in ipairs({1, 3, 5}) do
    put_box(colour, side, 0, v, 1, 1, v + 2, 2, rgb(blade))
  end
  put_box(colour, side, 0, 0, 0, 1, 8, 1, rgb(PALETTE.plants.wheat))
end)
)LUA";

// The second function makes machine_states() export two frames per belt state, "activeNorth1Neg"
// and "activeNorth1Pos" for example, 64 in all. It is given a clone each time, otherwise the arm
// of "Neg" would also show in "Pos". The arm is placed by plain x and y, not through turned(), so
// that "Pos" means the higher coordinate for both directions of an axis: a block facing West or
// East has it at y 7.
const char* const ItemDeployer = R"LUA(
-- An item deployer: an arm on the side at right angles to its facing that it
-- uses items on, towards the positive or negative axis.
machine_states(PALETTE.metals.tin, function(colour, light, active, side)
  put_box(colour, side, 0, 2, 1, 1, 6, 3, rgb(PALETTE.machine.dark))
end, function(colour, side, positive)
  local along_x = side == 0 or side == 1
  local at = positive and 7 or 0
  for a = 2, 5 do
    for z = 1, 2 do
      if along_x then vsp_set_voxel(colour, a, at, z, rgb(PALETTE.machine.glow))
      else vsp_set_voxel(colour, at, a, z, rgb(PALETTE.machine.glow)) end
    end
  end
end)
)LUA";

// There is one state per output face, named like "outputTop". The steel edges are drawn on all six
// faces first; the nozzle then takes columns and rows 2 to 5 of the output face and touches no
// edge. Its middle four voxels show water, the twelve around them are dark. Seeding with a fixed
// text inside the loop gives the tank the same speckle in every state.
const char* const FluidDispenser = R"LUA(use_script("blockDesign.lua")
-- A tank with a nozzle on its output face.
local body = shade(PALETTE.machine.water, 0.75)
for side = 0, 5 do
  local colour = new_map()
  speckle(colour, seeded("fluidDispenser"), 0, 0, 0, 8, 8, 8, body, 0.04)
  for s = 0, 5 do
    for i = 0, 7 do
      for _, edge in ipairs({0, 7}) do
        local x, y, z = face_voxel(s, i, edge)
        vsp_set_voxel(colour, x, y, z, rgb(PALETTE.machine.body))
        x, y, z = face_voxel(s, edge, i)
        vsp_set_voxel(colour, x, y, z, rgb(PALETTE.machine.body))
      end
    end
  end
  for v = 2, 5 do
    for u = 2, 5 do
      local inner = u >= 3 and u <= 4 and v >= 3 and v <= 4
      local x, y, z = face_voxel(side, u, v)
      vsp_set_voxel(colour, x, y, z, rgb(inner and PALETTE.machine.water or PALETTE.machine.dark))
    end
  end
  export_state("output" .. SIDE_NAMES[side], colour)
end
)LUA";

// The parts are stacked without gaps: base at z 0, post at z 1 and 2, plate at z 3, cells at z 4,
// and nothing above. Steel lines run at 0, 4 and 7 in both directions. Between them a voxel is
// bright when x + y divides by 3, so (1, 2) is bright and (1, 1) dark.
const char* const SolarPanel = R"LUA(use_script("blockDesign.lua")
-- A panel of cells on a steel stand, facing the sky.
local colour = new_map()
local p = PALETTE.machine
fill(colour, 0, 0, 0, 8, 8, 1, rgb(shade(p.body, 0.8)))
fill(colour, 3, 3, 1, 5, 5, 3, rgb(p.body))
fill(colour, 0, 0, 3, 8, 8, 4, rgb(p.body))
for y = 0, 7 do
  for x = 0, 7 do
    local grid = x == 0 or x == 7 or y == 0 or y == 7 or x == 4 or y == 4
    vsp_set_voxel(colour, x, y, 4, rgb(grid and shade(p.body, 1.2) or ((x + y) % 3 == 0 and p.cell or p.panel)))
  end
end
export_state("default", colour)
)LUA";

// Each stage lists its name, greatest height, stalk colour and ear colour; nil means no ears. A
// stalk is randomly full height or one voxel shorter, so in "stage2" it has 6 or 7 voxels, of
// which the top two are ear. The mask is a solid box up to the full height and so covers the
// tallest stalk. The seed contains the stage name, which gives every stage its own variation.
const char* const WheatSeeds = R"LUA(use_script("blockDesign.lua")
-- Wheat: sprouts, green stalks, ripe ears, and dry straw when dead.
local spots = {{1, 1}, {4, 1}, {6, 2}, {2, 4}, {5, 5}, {1, 6}, {3, 6}, {6, 6}}
local g = PALETTE.plants
local stages = {
  {"stage0", 2, g.paleLeaf, nil},
  {"stage1", 5, g.leaf, nil},
  {"stage2", 7, shade(g.wheat, 0.85), g.wheat},
  {"dead", 3, g.straw, nil},
}
for _, stage in ipairs(stages) do
  local name, height, stalk, ear = stage[1], stage[2], stage[3], stage[4]
  local colour, rand = new_map(), seeded("wheat" .. name)
  for _, spot in ipairs(spots) do
    local h = height - math.floor(rand() * 2)
    for z = 0, h - 1 do
      local c = stalk
      if ear and z >= h - 2 then c = ear end
      vsp_set_voxel(colour, spot[1], spot[2], z, rgb(shade(c, 1 + 0.1 * (rand() * 2 - 1))))
    end
  end
  local mask = new_map()
  fill(mask, 1, 1, 0, 7, 7, height, WHITE)
  export_state(name, colour, mask)
end
)LUA";

// The three numbers of a blade are x, y and height, so {4, 4, 8} reaches the top of the block. The
// lowest two voxels of each blade are darker. The mask is a plain box that ends at z 5, below the
// tips of the tallest blades; change it separately when the heights change.
const char* const TallGrass = R"LUA(use_script("blockDesign.lua")
-- Blades of grass of different heights.
local colour, rand = new_map(), seeded("tallGrass")
local blades = {{1, 2, 5}, {2, 5, 7}, {3, 1, 4}, {4, 4, 8}, {5, 6, 6}, {6, 2, 7}, {6, 5, 4}, {2, 3, 3}}
for _, blade in ipairs(blades) do
  for z = 0, blade[3] - 1 do
    local hex = z < 2 and PALETTE.plants.darkLeaf or PALETTE.plants.leaf
    vsp_set_voxel(colour, blade[1], blade[2], z, rgb(shade(hex, 1 + 0.12 * (rand() * 2 - 1))))
  end
end
local mask = new_map()
fill(mask, 1, 1, 0, 7, 7, 6, WHITE)
export_state("default", colour, mask)
)LUA";

// The flower is centred on voxel 4, not between 3 and 4: the stem stands at (4, 4), the cup covers
// 3 to 5 and the mask 2 to 6 around it. The dark middle and the light corners at z 7 recolour
// voxels of the cup, so they have to come after it.
const char* const Tulip = R"LUA(use_script("blockDesign.lua")
-- A yellow tulip: stem, two leaves and the cup of petals.
local colour = new_map()
local g = PALETTE.plants
fill(colour, 4, 4, 0, 5, 5, 5, rgb(g.leaf))
for _, leaf in ipairs({{3, 4, 1}, {2, 4, 2}, {5, 4, 2}, {6, 4, 3}}) do
  vsp_set_voxel(colour, leaf[1], leaf[2], leaf[3], rgb(g.darkLeaf))
end
fill(colour, 3, 3, 5, 6, 6, 8, rgb(g.tulip))
fill(colour, 4, 4, 7, 5, 5, 8, rgb(shade(g.tulip, 0.6)))
for _, corner in ipairs({{3, 3}, {5, 3}, {3, 5}, {5, 5}}) do
  vsp_set_voxel(colour, corner[1], corner[2], 7, rgb(shade(g.tulip, 1.3)))
end
local mask = new_map()
fill(mask, 2, 2, 0, 7, 7, 8, WHITE)
export_state("default", colour, mask)
)LUA";

// Saplings: a trunk and a crown in the tree's colours; a dead one is grey
// and bare. The cactus sapling is a small cactus.
std::string sapling(const std::string& trunk, const std::string& crown) {
    // Both arguments are pasted in as Lua source, not as colour values, so they must be
    // expressions that the script can evaluate once blockDesign.lua has defined PALETTE. The
    // crown's squared radius 6.3 keeps it within x and y 2 to 5 and z 3 to 6, so the mask encloses
    // it and the trunk. A living crown is complete; a dead one keeps a voxel only when the
    // generator gives less than 0.3, about three in ten.
    return R"LUA(use_script("blockDesign.lua")
local trunk, crown = )LUA" + trunk + ", " + crown + R"LUA(
for _, state in ipairs({"alive", "dead"}) do
  local colour, rand = new_map(), seeded(BLOCK_PURE_NAME .. state)
  local alive = state == "alive"
  local bark = alive and trunk or PALETTE.woods.dead
  fill(colour, 3, 3, 0, 5, 5, 4, rgb(bark))
  for z = 3, 6 do
    for y = 1, 6 do
      for x = 1, 6 do
        local dx, dy, dz = x - 3.5, y - 3.5, z - 4.5
        if dx * dx + dy * dy + dz * dz <= 6.3 and (alive or rand() < 0.3) then
          local hex = alive and crown or shade(PALETTE.woods.dead, 1.2)
          vsp_set_voxel(colour, x, y, z, rgb(shade(hex, 1 + 0.15 * (rand() * 2 - 1))))
        end
      end
    end
  end
  local mask = new_map()
  fill(mask, 2, 2, 0, 6, 6, 7, WHITE)
  export_state(state, colour, mask)
end
)LUA";
}

// Both states have the same shape and differ only in colour, and nothing is random. A column at 3
// and 4 rises to z 5, with one arm bending up on each side, the eastern one a voxel higher and
// slightly darker. The mask spans x 1 to 6, the full reach of the arms.
const char* const CactusSapling = R"LUA(use_script("blockDesign.lua")
for _, state in ipairs({"alive", "dead"}) do
  local colour = new_map()
  local hex = state == "alive" and PALETTE.plants.cactus or PALETTE.woods.dead
  fill(colour, 3, 3, 0, 5, 5, 6, rgb(hex))
  fill(colour, 1, 3, 2, 3, 5, 3, rgb(hex))
  fill(colour, 1, 3, 3, 2, 5, 5, rgb(hex))
  fill(colour, 5, 3, 3, 7, 5, 4, rgb(shade(hex, 0.9)))
  fill(colour, 6, 3, 4, 7, 5, 5, rgb(shade(hex, 0.9)))
  vsp_set_voxel(colour, 3, 3, 5, rgb(PALETTE.rocks.sand))
  local mask = new_map()
  fill(mask, 1, 2, 0, 7, 6, 6, WHITE)
  export_state(state, colour, mask)
end
)LUA";

} // namespace blockdesigns

// All names have to differ, because the tree throws on the second use of one; that exception ends
// the run with the remaining scripts unwritten.
void generateBlockDesigns(AssetTree& tree) {
    using namespace blockdesigns;
    // palettes() returns a std::string, which is what lets the literal before it and Kit after it
    // be joined with +.
    tree.writeText("scripts/blockDesign.lua",
                   "-- The shared helpers of the block design scripts: colours, boxes, seeded\n"
                   "-- speckle, facing and belts. Colours are 0xRRGGBB numbers until drawn.\n" +
                       palettes() + Kit);

    // The slab script has no colours of its own: the SLAB_BASE_ maps must be set when it runs. For
    // "filled0" it clears x 4 to 7 and keeps the western half; "full" passes no face and so clears
    // nothing.
    tree.writeText("spritegen/slab.lua", Slab);
    tree.writeText("spritegen/stairs.lua", Stairs);
    tree.writeText("spritegen/dyedPlanks.lua", DyedPlanks);
    tree.writeText("spritegen/dyedWoodenPole.lua", DyedWoodenPole);
    tree.writeText("spritegen/dyedClay.lua", DyedClay);
    tree.writeText("spritegen/engravedBlock.lua", Engraved);

    // The block's name is used for both folder and file, so "tulip" becomes
    // "blocksprites/tulip/tulipDesign.lua".
    auto own = [&](const std::string& block, const std::string& script) {
        tree.writeText("blocksprites/" + block + "/" + block + "Design.lua", script);
    };
    own("woodenPole", WoodenPole);
    own("compostBin", CompostBin);
    own("appleFruit", AppleFruit);
    own("cactusLog", CactusLog);
    own("centrifuge", Centrifuge);
    own("conveyorBelt", ConveyorBelt);
    // machine_states() is local to its script, so its text has to be put in front of each
    // machine's own part instead of being loaded through use_script(). The use_script() line comes
    // first because both parts need the shared helpers.
    const std::string beltMachine = std::string("use_script(\"blockDesign.lua\")\n") + BeltMachine;
    own("beltMotor", beltMachine + BeltMotor);
    own("blockBreaker", beltMachine + BlockBreaker);
    own("harvester", beltMachine + Harvester);
    own("itemDeployer", beltMachine + ItemDeployer);
    own("fluidDispenser", FluidDispenser);
    own("solarPanel", SolarPanel);
    own("wheatSeeds", WheatSeeds);
    own("tallGrass", TallGrass);
    own("tulip", Tulip);
    // The four trees share one script text apart from the two colours. The block name in the seed
    // still gives each its own speckle and its own gaps in the dead crown.
    own("oakSapling", sapling("PALETTE.woods.oak", "PALETTE.plants.leaf"));
    own("birchSapling", sapling("PALETTE.woods.birch", "PALETTE.plants.paleLeaf"));
    own("rubberSapling", sapling("PALETTE.woods.rubber", "PALETTE.plants.darkLeaf"));
    own("mapleSapling", sapling("PALETTE.woods.maple", "PALETTE.plants.autumnLeaf"));
    own("cactusSapling", CactusSapling);
}
