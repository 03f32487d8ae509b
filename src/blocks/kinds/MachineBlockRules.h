#pragma once
// The rules machine blocks share: the two placement rules, the screwdriver
// turns and the hand-off that opens a machine's panel.
#include <cstdint>
#include <string>

#include "blocks/Block.h"

class MachineBlockRules {
public:
    enum class Turn {
        // (m + 1) mod 6.
        SixFaces,
        // Bits 0-1 step to (m + 1) mod 4, bits 2-7 stay.
        FourSidesKeepBits,
        // (m + 1) AND 3.
        FourSidesDropBits,
        // m XOR 0x20.
        ToggleBit5,
    };
    static uint8_t turned(Turn rule, uint8_t meta);
    // Writes a machine block's own meta, telling the neighbours when asked.
    static void setMeta(LocalWorld& world, Block::Position position, uint8_t meta, bool notify);

    // The oriented face points back at the actor: its horizontal facing XOR 1.
    static bool placeFacingActor(IWorldActor& actor, uint8_t& meta);
    // The working face points away from the actor: its horizontal facing.
    static bool placeFacingAway(IWorldActor& actor, uint8_t& meta);

    // With a screwdriver in the player's hand: writes the turned meta,
    // telling the neighbours, and answers true; otherwise false.
    static bool tryScrewdriver(LocalWorld& world, Player& player, Block::Position position, Turn rule);
    // Grants the achievement (none with an empty milestone), then attaches
    // the panel for the machine at the position; a panel id no controller
    // is registered under is logged as an error and opens nothing.
    static void openPanel(LocalWorld& world, Player& player, Block::Position position, const std::string& controllerId,
                          const std::string& milestoneId = "", int achievementIndex = 0);
    // The whole hand-off of a kind with a screwdriver rule.
    static void interact(LocalWorld& world, Player& player, Block::Position position, Turn rule,
                         const std::string& controllerId, const std::string& milestoneId = "",
                         int achievementIndex = 0);
};
