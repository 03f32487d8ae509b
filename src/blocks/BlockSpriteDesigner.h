#pragma once
// Runs one block's Lua design script in an engine of its own and collects
// the block sprites it exports per state name. Scripts handle voxel sprites
// through integer ids (from 1, never reused; 0 is what a failed creating call
// answers). A sprite block creates one while it loads its sprites, lets its
// kind set script globals (onDesignerInitializing), runs execute() and asks
// tryGetSprite for each state.
//
// Design scripts are outside code: their engine is confined (no file or
// system access, text chunks only), every path they give stays inside the
// asset tree, and sizes, voxel positions and boxes are range-checked, a
// script error when outside. Beside the engine's own limits, what a script
// makes the designer hold (sprites, exported frames and state names) has a
// cap of its own: a script past it ends with a script error.
#include <memory>
#include <string>
#include <unordered_map>

#include "core/BoundingBox.h"
#include "core/RGBABytes.h"
#include "scripting/ScriptEngine.h"

class BlockSprite;
class VoxelSprite;

class BlockSpriteDesigner {
public:
    explicit BlockSpriteDesigner(const std::string& pureName);

    // Uses "spritegen/<name>" when the block has no design script of its own.
    void useFallbackScript(const std::string& name);
    // Files a sprite under the next id, for the script to use.
    int addSprite(std::shared_ptr<VoxelSprite> sprite);
    // Runs the design script, if there is one. A script that fails to load
    // or raises an error ends the process with exit code 1.
    void execute();
    // What the script exported for the state; empty when nothing.
    std::shared_ptr<BlockSprite> tryGetSprite(const std::string& stateName) const;

    ScriptEngine& getEngine() { return engine; }
    const std::string& getScriptPath() const { return scriptPath; }

private:
    void addScriptFuncs();
    // The sprite of an id, or null after logging "<function>() called with
    // an invalid sprite ID.".
    VoxelSprite* find(int id, const char* function) const;
    // The state's entry, created when new (the function names a refusal).
    BlockSprite& exported(const std::string& stateName, const char* function);
    // Throws a script error when `bytes` more would pass the cap.
    void checkRoom(const char* function, size_t bytes) const;

    std::string scriptDir;
    std::string scriptPath;
    std::string dumpDir;
    std::string pureName;
    int nextSpriteId = 1;
    std::unordered_map<int, std::shared_ptr<VoxelSprite>> sprites;
    // The sprite last deleted, kept for the next new one of its size: a
    // script that makes and drops sprites in a loop reuses one buffer.
    std::shared_ptr<VoxelSprite> spare;
    std::unordered_map<std::string, std::shared_ptr<BlockSprite>> exportedSprites;
    // Bytes of the sprites, exported frames and state names held.
    size_t heldBytes = 0;
    ScriptEngine engine;
};
