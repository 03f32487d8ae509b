#pragma once
// A named sound effect. Blocks, items and machines name their sounds through
// these global constants on every session kind; only the client's audio
// loads them (filling in the buffer) and plays them, so a server carries the
// names alone.
#include <cstdint>
#include <string>

class Sound {
public:
    explicit Sound(std::string name) : name(std::move(name)) {}
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;

    const std::string& getName() const { return name; }
    bool isNone() const { return this == &NONE; }

    // No sound: empty name, never loaded.
    static Sound NONE;
    static Sound breakingDust, breakingGlass, breakingMetal, dustFootsteps1, dustFootsteps2, dustFootsteps3,
        fallOnDust, fallingOnGlass, fallingOnMetal, glassFootsteps1, metalFootsteps1, placingDust, placingGlass,
        placingMetal, placingStone, rockBreak, stoneFootsteps1, stoneFootsteps2, woodBreak, woodFootsteps1,
        woodFootsteps2, woodFootsteps3, woodKnock;

    // The audio buffer the client loaded the sound into; 0 until then, and
    // always on a server.
    uint32_t buffer = 0;

private:
    Sound() = default;

    std::string name;
};
