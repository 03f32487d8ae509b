/*
 * Limits digging to stone and whatever bare hands can dig, with a power of 1 throughout.
 */
#include "items/Chisel.h"

#include "blocks/Block.h"
#include "core/Sound.h"

Chisel::Chisel(std::string name) : BasicTool(std::move(name), "chisel", 32) {}

bool Chisel::canDig(const ItemStack& stack, const Block& block) const {
    // Asked before wear, so a worn chisel still digs what a hand can.
    if (diggableByHand(block))
        return true;
    return block.getName() == "main:stone" && !worn(stack);
}

float Chisel::getPowerAgainst(const ItemStack&, const Block&) const {
    return 1.0f;
}

const Sound& Chisel::getDigSoundFor(const ItemStack&, const Block&) const {
    return Sound::chisel;
}

std::string Chisel::getDisplayName(const ItemStack&) const {
    return "Chisel";
}
