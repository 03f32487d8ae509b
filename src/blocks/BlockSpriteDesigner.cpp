/*
 * Gives a block's Lua design script functions to create, edit and export voxel sprites, and keeps
 * the exports for the block that loads them. The constructor confines the engine and registers the
 * functions; script globals and a fallback script have to be set before execute, and tryGetSprite
 * has results only after it. The functions share the id table and a running count of held bytes,
 * which creating and exporting raise and deleting lowers. Out-of-range sizes, positions and boxes
 * raise a script error, which ends the run and the process, while an unknown id is mostly just
 * logged and the script goes on.
 */
#include "blocks/BlockSpriteDesigner.h"

#include <algorithm>
#include <filesystem>

#include "blocks/BlockSprite.h"
#include "core/AssetManager.h"
#include "core/Log.h"
#include "core/Vec.h"
#include "core/VoxelSprite.h"

namespace {
namespace spritedesigner {

using ScriptError = ScriptEngine::ScriptError;
using IntMap = std::unordered_map<int, int>;

// A size of 0 is allowed. The creating functions call this before voxelBytes and before
// allocating, so a bad size is reported as such and not as a lack of room.
void checkSize(const char* function, glm::ivec3 size) {
    for (int k = 0; k < 3; ++k)
        if (size[k] < 0 || size[k] > VoxelSprite::maxFileSize)
            throw ScriptError(formatString("$+() given the size ($+, $+, $+); each size must lie between 0 and $+.",
                                           function, size.x, size.y, size.z, VoxelSprite::maxFileSize));
}

// The bounds are those of the sprite itself, since script sprites may have other sizes than 8 × 8
// × 8.
void checkVoxel(const char* function, const VoxelSprite& sprite, glm::ivec3 p) {
    if (!sprite.contains(p))
        throw ScriptError(formatString("$+() given the voxel ($+, $+, $+), outside the sprite of size $+.", function,
                                       p.x, p.y, p.z, sprite.getSize()));
}

// The name becomes a file directly in the dump directory: without slashes it cannot name another
// folder, and the ban on a leading dot rules out "." and "..". So "a.vsp" passes, while "a/b"
// fails at the slash.
bool isValidDumpName(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name) {
        bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

// Negative sizes count as 0, because converted to size_t they would turn into huge numbers. An 8 ×
// 8 × 8 sprite of four-byte voxels takes 512 * 4 = 2048 bytes.
size_t voxelBytes(glm::ivec3 size) {
    return size_t(std::max(size.x, 0)) * size_t(std::max(size.y, 0)) * size_t(std::max(size.z, 0)) * sizeof(RGBABytes);
}

// What the designer may hold for one script: as much as its Lua memory.
constexpr size_t maxHeldBytes = ScriptEngine::memoryCap;
// The four maps of one exported frame: 4 * 512 voxels of four bytes make 8192 bytes.
constexpr size_t frameBytes = 4 * size_t(BlockSprite::mapSize) * BlockSprite::mapSize * BlockSprite::mapSize * sizeof(RGBABytes);

// Scripts pass colour words as signed integers, and the cast keeps their bits: -1 becomes
// 0xFFFFFFFF. Different integers stay different words, so no table entry is lost.
std::unordered_map<uint32_t, uint32_t> colourTable(const IntMap& table) {
    std::unordered_map<uint32_t, uint32_t> words;
    for (const auto& [from, to] : table) words[static_cast<uint32_t>(from)] = static_cast<uint32_t>(to);
    return words;
}

} // namespace spritedesigner
} // namespace

// For a block "stone" the script is "blocksprites/stone/stoneDesign.lua". scriptPath is built from
// scriptDir, so scriptDir must stay declared before it. The registered functions hold this
// object's address, so it must stay in place while the engine lives; the engine, declared last, is
// destroyed before the tables those functions use.
BlockSpriteDesigner::BlockSpriteDesigner(const std::string& name)
    : scriptDir(formatString("blocksprites/$+", name)), scriptPath(formatString("$+/$+Design.lua", scriptDir, name)),
      dumpDir(formatString("dumps/from-design/$+", name)), pureName(name) {
    engine.confine();
    addScriptFuncs();
    engine.push(pureName);
    engine.setGlobal("BLOCK_PURE_NAME");
}

// Has an effect only before execute, and only when the block's own script is absent. The name is
// used as given, so it must carry its extension.
void BlockSpriteDesigner::useFallbackScript(const std::string& name) {
    if (!assets.exists(scriptPath)) scriptPath = formatString("spritegen/$+", name);
}

// Does not check the cap itself: the script functions call checkRoom first, while C++ callers can
// add a sprite without it.
int BlockSpriteDesigner::addSprite(std::shared_ptr<VoxelSprite> sprite) {
    using namespace spritedesigner;
    int id = nextSpriteId++;
    // The size has to be read before the move, which leaves the pointer null.
    heldBytes += voxelBytes(sprite->getSize());
    sprites[id] = std::move(sprite);
    return id;
}

void BlockSpriteDesigner::checkRoom(const char* function, size_t bytes) const {
    using namespace spritedesigner;
    // Compares with the room left instead of adding, so a large request cannot overflow the sum.
    // The min covers a count already past the cap: with a cap of 100 and 130 held, the room is 0
    // and not a wrapped-around number.
    if (bytes > maxHeldBytes - std::min(maxHeldBytes, heldBytes))
        throw ScriptError(formatString("$+(): the design script's sprites, frames and state names would take more "
                                       "than $+ MiB.",
                                       function, maxHeldBytes >> 20));
}

void BlockSpriteDesigner::execute() {
    // A block without a script is a normal case: nothing is exported, and tryGetSprite answers
    // null for every state.
    if (!assets.exists(scriptPath)) return;
    Log::info(formatString("Executing block sprite design script '$+'...", scriptPath));
    // On failure the engine leaves the error message to be popped.
    if (!engine.execFromFile(assets.resolve(scriptPath)))
        stopOnBadInput(formatString("Failed to execute design script: $+", engine.pop<std::string>()));
}

// The caller shares ownership, so the sprite can outlive this designer.
std::shared_ptr<BlockSprite> BlockSpriteDesigner::tryGetSprite(const std::string& stateName) const {
    auto found = exportedSprites.find(stateName);
    return found == exportedSprites.end() ? nullptr : found->second;
}

// The pointer is borrowed from the table and must not be kept past a deletion of that id. Id 0,
// the answer of a failed creating call, ends up here as unknown too, since ids start at 1.
VoxelSprite* BlockSpriteDesigner::find(int id, const char* function) const {
    auto found = sprites.find(id);
    if (found != sprites.end()) return found->second.get();
    Log::error(formatString("$+() called with an invalid sprite ID.", function));
    return nullptr;
}

// Only a new state name is charged, and before the entry is made, so a refusal leaves no entry
// behind. The reference survives later additions to the table, because the table holds pointers
// and not the sprites themselves.
BlockSprite& BlockSpriteDesigner::exported(const std::string& stateName, const char* function) {
    auto found = exportedSprites.find(stateName);
    if (found != exportedSprites.end()) return *found->second;
    checkRoom(function, stateName.size());
    heldBytes += stateName.size();
    return *exportedSprites.emplace(stateName, std::make_shared<BlockSprite>()).first->second;
}

void BlockSpriteDesigner::addScriptFuncs() {
    using namespace spritedesigner;
    engine.addFunc("debug", std::function<void(std::string)>([](const std::string& text) {
                       Log::debug(formatString("[Design script] $+", text));
                   }));
    engine.addFunc("vsp_new", std::function<int(int, int, int)>([this](int x, int y, int z) {
                       // The size comes first, then the room, and only then the memory; a throw
                       // from either check leaves the table and the byte count as they were.
                       checkSize("vsp_new", glm::ivec3(x, y, z));
                       checkRoom("vsp_new", voxelBytes(glm::ivec3(x, y, z)));
                       // The recycled buffer is cleared so that the script does not see the
                       // deleted sprite's voxels. Moving it out leaves spare null, so the next
                       // call allocates unless another sprite was deleted in between.
                       if (spare && spare->getSize() == glm::ivec3(x, y, z)) {
                           spare->clear(glm::ivec3(x, y, z));
                           return addSprite(std::move(spare));
                       }
                       return addSprite(std::make_shared<VoxelSprite>(glm::ivec3(x, y, z)));
                   }));
    engine.addFunc("vsp_clone", std::function<int(int)>([this](int id) {
                       VoxelSprite* sprite = find(id, "vsp_clone");
                       // Checked before copying, so a clone past the cap is never allocated.
                       if (sprite) checkRoom("vsp_clone", voxelBytes(sprite->getSize()));
                       return sprite ? addSprite(std::make_shared<VoxelSprite>(*sprite)) : 0;
                   }));
    engine.addFunc("vsp_fill", std::function<void(int, RGBABytes)>([this](int id, RGBABytes colour) {
                       if (VoxelSprite* sprite = find(id, "vsp_fill")) sprite->fill(colour);
                   }));
    engine.addFunc("vsp_dump", std::function<void(int, std::string)>([this](int id, const std::string& name) {
                       // The name is checked before the id, and the directory is created only when
                       // both are good. No extension is added: the script has to give it.
                       if (!isValidDumpName(name)) {
                           Log::error(formatString("Invalid name passed to vsp_dump(): '$+'.", name));
                           return;
                       }
                       VoxelSprite* sprite = find(id, "vsp_dump");
                       if (!sprite) return;
                       std::filesystem::create_directories(dumpDir);
                       sprite->writeToVSP(formatString("$+/$+", dumpDir, name));
                   }));
    engine.addFunc("vsp_set_voxel",
                   std::function<void(int, int, int, int, RGBABytes)>([this](int id, int x, int y, int z, RGBABytes c) {
                       VoxelSprite* sprite = find(id, "vsp_set_voxel");
                       if (!sprite) return;
                       // The id is resolved first because the valid positions depend on that
                       // sprite's size.
                       checkVoxel("vsp_set_voxel", *sprite, glm::ivec3(x, y, z));
                       sprite->at(x, y, z) = c;
                   }));
    engine.addFunc("vsp_get_voxel", std::function<RGBABytes(int, int, int, int)>([this](int id, int x, int y, int z) {
                       VoxelSprite* sprite = find(id, "vsp_get_voxel");
                       // A bad id answers a default colour and does not stop the script; the
                       // logged error is what tells it from a voxel really read.
                       if (!sprite) return RGBABytes{};
                       checkVoxel("vsp_get_voxel", *sprite, glm::ivec3(x, y, z));
                       return sprite->at(x, y, z);
                   }));
    engine.addFunc("set_collision_mask",
                   std::function<void(std::string, int)>([this](const std::string& state, int id) {
                       // The state's entry is made before the id is checked, so naming a state is
                       // enough for tryGetSprite to find it even when the mask is refused.
                       // SpriteBlock then uses that entry and does not look for a sprite directory
                       // or textures.
                       BlockSprite& target = exported(state, "set_collision_mask");
                       VoxelSprite* sprite = find(id, "set_collision_mask");
                       if (!sprite) return;
                       // Collision boxes and ray tests read an 8 × 8 × 8 mask.
                       if (sprite->getSize() != glm::ivec3(BlockSprite::mapSize)) {
                           Log::error(formatString("set_collision_mask(): the sprite is $+, not 8 × 8 × 8; the mask of "
                                                   "state '$+' is left as it was.",
                                                   sprite->getSize(), state));
                           return;
                       }
                       // This is a copy, so the script may go on editing or delete its sprite
                       // without changing the mask. A later call for the same state replaces it.
                       target.collisionMask = *sprite;
                   }));
    engine.addFunc("set_frame_duration",
                   std::function<void(std::string, int)>([this](const std::string& state, int duration) {
                       // The duration belongs to the whole state, not to one frame, and may be set
                       // before its first frame is exported.
                       exported(state, "set_frame_duration").frameDuration = duration;
                   }));
    engine.addFunc(
        "export_frame",
        std::function<void(std::string, std::unordered_map<std::string, int>)>(
            [this](const std::string& state, const std::unordered_map<std::string, int>& maps) {
                BlockSprite& entry = exported(state, "export_frame");
                // The charge is the same whatever maps are passed, because a new frame holds all
                // four at full size. It is checked before the frame is added, so a refused call
                // adds none.
                checkRoom("export_frame", frameBytes);
                heldBytes += frameBytes;
                BlockSprite::Frame& frame = entry.addFrame();
                if (!maps.contains("colormap"))
                    Log::warn(formatString("export_frame(): frame added to state '$+' of '$+' without a colormap.",
                                           state, pureName));
                // A map that cannot be used is logged and skipped, and the others are still taken.
                // The maps are copied into the frame, so a script can export, edit the same
                // sprites and export again to build an animation.
                for (const auto& [mapName, id] : maps) {
                    // Light and specular come as one map here, with the strength in alpha, unlike
                    // the two separate files of a sprite directory.
                    VoxelSprite* target = mapName == "colormap"       ? &frame.colorMap
                                          : mapName == "lightspecmap" ? &frame.lightSpecularMap
                                          : mapName == "biasmap"      ? &frame.biasMap
                                          : mapName == "refractmap"   ? &frame.refractMap
                                                                      : nullptr;
                    // Looked up directly and not through find, so that the message can name the
                    // map. The id is tested before the map name, so an entry wrong in both is
                    // reported for its id.
                    auto found = sprites.find(id);
                    if (found == sprites.end()) {
                        Log::error(formatString("export_frame(): received map '$+' with invalid sprite ID.", mapName));
                    } else if (!target) {
                        Log::error(formatString("export_frame(): received unknown map name '$+'.", mapName));
                    } else if (found->second->getSize() != glm::ivec3(BlockSprite::mapSize)) {
                        // The atlas and the icon read 8 × 8 × 8 positions.
                        Log::error(formatString("export_frame(): map '$+' is $+, not 8 × 8 × 8; the frame keeps its "
                                                "default.",
                                                mapName, found->second->getSize()));
                    } else {
                        *target = *found->second;
                    }
                }
            }));
    engine.addFunc("vsp_from_assets", std::function<int(std::string)>([this](const std::string& path) {
                       // The path is resolved against the asset tree first; one that leads out of
                       // it is logged and answered with 0, without opening a file.
                       std::optional<std::string> file = assets.resolveInside(path);
                       if (!file) {
                           Log::error(formatString("vsp_from_assets() refused the path '$+': script paths stay inside "
                                                   "the asset tree.",
                                                   path));
                           return 0;
                       }
                       auto sprite = std::make_shared<VoxelSprite>();
                       if (!sprite->loadFromVSP(*file)) {
                           Log::error(formatString("Failed to load VSP file requested by script: '$+'.", *file));
                           return 0;
                       }
                       // The size is known only once the file is read, so the check comes after
                       // loading here; if it throws, the loaded sprite is released with its
                       // pointer.
                       checkRoom("vsp_from_assets", voxelBytes(sprite->getSize()));
                       return addSprite(std::move(sprite));
                   }));
    engine.addFunc("vsp_color_remap", std::function<void(int, IntMap)>([this](int id, const IntMap& table) {
                       if (VoxelSprite* sprite = find(id, "vsp_color_remap")) sprite->colorRemap(colourTable(table));
                   }));
    engine.addFunc("vsp_color_remap_with_default",
                   std::function<void(int, IntMap, int)>([this](int id, const IntMap& table, int fallback) {
                       // The fallback is a colour word like the table's values and goes through
                       // the same bit-keeping cast.
                       if (VoxelSprite* sprite = find(id, "vsp_color_remap_with_default"))
                           sprite->colorRemapWithDefault(colourTable(table), static_cast<uint32_t>(fallback));
                   }));
    // An unknown id is passed over without a log entry, so deleting a sprite twice changes
    // nothing.
    engine.addFunc("vsp_delete", std::function<void(int)>([this](int id) {
                       auto found = sprites.find(id);
                       if (found == sprites.end()) return;
                       // Has to come before the move below, which empties the pointer the size is
                       // read through.
                       heldBytes -= voxelBytes(found->second->getSize());
                       // Only a sprite that nobody else holds may be recycled: code that called
                       // addSprite may have kept its pointer, and reuse would clear the voxels
                       // under it. An earlier spare is released when a new one takes its place.
                       if (found->second.use_count() == 1) spare = std::move(found->second);
                       sprites.erase(found);
                   }));
    engine.addFunc("vsp_pluck_sides", std::function<void(int, int, RGBABytes)>([this](int id, int mask, RGBABytes c) {
                       if (VoxelSprite* sprite = find(id, "vsp_pluck_sides")) sprite->pluckSides(mask, c);
                   }));
    engine.addFunc("vsp_from_cropped",
                   std::function<int(int, int, int, int, int, int, int)>(
                       [this](int id, int ox, int oy, int oz, int sx, int sy, int sz) {
                           VoxelSprite* sprite = find(id, "vsp_from_cropped");
                           if (!sprite) return 0;
                           checkSize("vsp_from_cropped", glm::ivec3(sx, sy, sz));
                           // The room is measured for the size asked for, not for the source
                           // sprite's size.
                           checkRoom("vsp_from_cropped", voxelBytes(glm::ivec3(sx, sy, sz)));
                           return addSprite(sprite->cropped(glm::ivec3(ox, oy, oz), glm::ivec3(sx, sy, sz)));
                       }));
    engine.addFunc("vsp_get_size", std::function<glm::ivec3(int)>([this](int id) {
                       VoxelSprite* sprite = find(id, "vsp_get_size");
                       return sprite ? sprite->getSize() : glm::ivec3(0);
                   }));
    engine.addFunc("vsp_fill_box",
                   std::function<void(int, IntMap, RGBABytes)>([this](int id, const IntMap& table, RGBABytes c) {
                       // The table maps side numbers to coordinates, even sides being the minimum
                       // and odd sides the maximum of x, y and z. The table 0:1, 1:3, 2:0, 3:8,
                       // 4:2, 5:4 gives the box (1, 0, 2)-(3, 8, 4).
                       int faces[6] = {};
                       // Needed beside the values because 0 is a valid coordinate and cannot mark
                       // a side as missing.
                       bool present[6] = {};
                       for (const auto& [side, value] : table) {
                           if (side < 0 || side > 5)
                               throw ScriptError("BoundingBox::getSideValue() given invalid side number");
                           faces[side] = value;
                           present[side] = true;
                       }
                       VoxelSprite* sprite = find(id, "vsp_fill_box");
                       if (!sprite) return;
                       for (int side = 0; side < 6; ++side)
                           if (!present[side])
                               throw ScriptError(formatString("vsp_fill_box() given a box without side $+.", side));
                       BoundingBox<int> box(faces[0], faces[2], faces[4], faces[1], faces[3], faces[5]);
                       if (!sprite->containsBox(box))
                           throw ScriptError(formatString(
                               "vsp_fill_box() given the box ($+, $+, $+)-($+, $+, $+), outside the sprite of size $+.",
                               box.minX, box.minY, box.minZ, box.maxX, box.maxY, box.maxZ, sprite->getSize()));
                       sprite->fillBox(box, c);
                   }));
    engine.addFunc("vsp_merge", std::function<void(int, int)>([this](int a, int b) {
                       // Both ids are resolved before anything changes. The result lands in the
                       // sprite of the first id; the second keeps its place in the table and has
                       // to be deleted separately.
                       auto first = sprites.find(a), second = sprites.find(b);
                       if (first == sprites.end() || second == sprites.end()) {
                           Log::error("vsp_merge() called with an invalid sprite ID.");
                           return;
                       }
                       first->second->merge(*second->second);
                   }));
}
