#pragma once
// A named sound effect, "sounds/<name>.wav". The game's sounds are global
// constants that blocks, items and machines name on every session kind. The
// client installs its audio output at start-up, which turns loaded sounds
// into buffers and plays them; without one (a server) loading only files a
// sound by name and playing does nothing.
#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>

#include <glm/vec3.hpp>

class ISoundOutput;

// Every named sound, one X(name) each.
#define KELMORVANE_SOUNDS(X) \
    X(accepted) \
    X(achievement) \
    X(axe) \
    X(breakingDust) \
    X(breakingGlass) \
    X(breakingMetal) \
    X(buttonClick) \
    X(chemicalReactor) \
    X(chemicalReactorOverheated) \
    X(chisel) \
    X(clay) \
    X(collect) \
    X(combustion) \
    X(construct) \
    X(crateItemDrop) \
    X(dirtDigging) \
    X(drill) \
    X(dustFootsteps1) \
    X(dustFootsteps2) \
    X(dustFootsteps3) \
    X(eat) \
    X(explosion) \
    X(fallOnDust) \
    X(fallingOnGlass) \
    X(fallingOnGrass) \
    X(fallingOnMetal) \
    X(fire) \
    X(glassFootsteps1) \
    X(grassFootsteps1) \
    X(grassFootsteps2) \
    X(grassFootsteps3) \
    X(incinerate) \
    X(itemClick) \
    X(leavesBreaking) \
    X(leavesDigging) \
    X(logBreak) \
    X(macerator) \
    X(meltdown) \
    X(metalFootsteps1) \
    X(milestoneCompleted) \
    X(motor) \
    X(nuclearReactor) \
    X(oilIn) \
    X(oilOut) \
    X(pageFlip) \
    X(paint) \
    X(pickaxe) \
    X(placingDust) \
    X(placingGlass) \
    X(placingMetal) \
    X(placingStone) \
    X(rain) \
    X(rockBreak) \
    X(select) \
    X(stoneFootsteps1) \
    X(stoneFootsteps2) \
    X(switchFlip) \
    X(uraniumRefinery) \
    X(waterIn) \
    X(waterOut) \
    X(woodBreak) \
    X(woodFootsteps1) \
    X(woodFootsteps2) \
    X(woodFootsteps3) \
    X(woodKnock) \

class Sound {
public:
    explicit Sound(std::string name) : name(std::move(name)) {}
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    // The output loading and playing go through; null removes it.
    static void setOutput(ISoundOutput* output);
    // The installed output, or null.
    static ISoundOutput* getOutput();

    // Files the sound by name, then, with an output, reads the file and
    // uploads it; a missing, malformed or unsupported file ends the process.
    // Sounds load on worker threads.
    void load();

    // The loaded sound of that name, or NONE.
    static Sound& byName(const std::string& name);
    bool isNone() const { return this == &NONE; }
    const std::string& getName() const { return name; }
    // The output's buffer for the sound; 0 until loaded, and on a server.
    uint32_t getBuffer() const { return buffer; }

    // Once, heard at the listener without distance attenuation.
    void play();
    // Once, at a world position.
    void play(glm::vec3 position, glm::vec3 velocity, float pitch, float gain);

    // Reads a WAV header up to the first sample byte. Every size in it is
    // checked against the bytes the stream holds before anything is skipped,
    // allocated or read: false (with one error line logged) for a header that
    // is malformed or promises more than the file has.
    static bool loadHeader(std::istream& stream, uint16_t& channels, int32_t& sampleRate, uint16_t& bitsPerSample,
                           int32_t& dataSize);

#define KELMORVANE_DECLARE_SOUND(n) static Sound n;
    KELMORVANE_SOUNDS(KELMORVANE_DECLARE_SOUND)
#undef KELMORVANE_DECLARE_SOUND
    static Sound NONE;

    // A copy of the table of loaded sounds by name.
    static std::unordered_map<std::string, Sound*> soundTable();

private:
    Sound() = default;

    uint32_t buffer = 0;
    std::string name;
};
