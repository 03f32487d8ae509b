/*
 * Runs digging as a small state machine in digState and mirrors it by message. updateDiggingState
 * works on the local world: it casts a ray along the view, starts, advances or ends the dig, and
 * reports through sendDigState. onDigState is the receiving end, which copies the reported state
 * and picks the digging sound from it.
 */
#include "entities/Player.h"

#include <cmath>

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Sound.h"
#include "items/Item.h"

// ---- Digging ----

bool Player::isHoldingScrewdriver() {
    const ItemStack& stack = selectedStack();
    return !stack.isEmpty() && stack.getItem() && stack.getItem()->getName() == "main:screwdriver";
}

// Falls back to the hand tool, so the result is never null and callers use it unchecked.
const ITool* Player::getTool() const {
    const ItemStack& stack = *selected;
    if (auto* tool = stack.getItemAs<ITool>()) return tool;
    return &handToolInstance;
}

bool Player::canDig(const BlockPosition& cell) {
    // Only a LocalWorld can veto the cell here; in another world the block and the tool decide
    // alone.
    if (auto* local = dynamic_cast<LocalWorld*>(&world); local && !local->canBreak(cell)) return false;
    Block* block = world.getBlockAt(cell);
    if (!block) return false;
    return getTool()->canDig(selectedStack(), *block);
}

void Player::stopDigging() {
    digState.digging = false;
}

void Player::sendDigState() {
    UpdateDigStateMessage message;
    message.digging = digState.digging ? 1 : 0;
    for (int a = 0; a < 3; ++a) message.block[a] = static_cast<int>(digState.block[a]);
    message.progress = digState.progress;
    message.power = digState.power;
    message.hardness = digState.hardness;
    sendPlainMessage(message);
}

void Player::updateDiggingState(LocalWorld& local) {
    if (!controlFlags.contains(ControlFlag::Dig)) {
        // Nothing was under way, so there is no stop to report.
        if (!digState.digging) return;
        stopDigging();
        sendDigState();
        return;
    }
    const ITool* tool = getTool();
    glm::vec3 forward = getForwardVector();
    World::BlockHit hit = castReach(glm::dvec3(forward));
    if (!hit.hit) {
        if (!digState.digging) return;
        stopDigging();
        sendDigState();
        return;
    }
    if (digState.digging && digState.block == hit.position) {
        // Power is added once per call: with hardness 10 and power 3 the progress runs 3, 6, 9, 12
        // and the block breaks on the fourth call after the start.
        digState.progress += digState.power;
        if (digState.progress >= digState.hardness) {
            if (Block* block = world.getBlockAt(hit.position))
                local.playSound(block->getBreakingSound(), hit.position, glm::vec3(0));
            // Ended here, so that the send at the bottom reports the dig as over.
            stopDigging();
            tool->harvest(selectedStack(), local, hit.position);
        }
    } else if (canDig(hit.position)) {
        // Aiming at another cell lands here too and starts from zero there. The block is not null,
        // since canDig has just found it.
        Block* block = world.getBlockAt(hit.position);
        digState.digging = true;
        digState.block = hit.position;
        digState.progress = 0;
        digState.hardness = block->getHardness();
        digState.power = tool->getPowerAgainst(selectedStack(), *block);
    } else {
        if (!digState.digging) return;
        stopDigging();
    }
    sendDigState();
}

float Player::getThirdPersonViewDistance() {
    const glm::vec3 forward = getForwardVector();
    const World::BlockHit hit = world.castRay(
        getEyePos(), {fixed(double(forward.x)), fixed(double(forward.y)), fixed(double(forward.z))}, thirdPersonReach);
    if (!hit.hit) return thirdPersonReach;
    const fixed3 eye = getEyePos();
    double squared = 0;
    for (int a = 0; a < 3; ++a) {
        const double d = static_cast<double>(hit.point[a] - eye[a]);
        squared += d * d;
    }
    // Stops 0.1 short of the hit point: a hit 3.0 away gives 2.9.
    return static_cast<float>(std::sqrt(squared)) - 0.1f;
}

World::BlockHit Player::castReach(glm::dvec3 direction) {
    double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // A zero or non-finite direction cannot be normalised and gives an empty hit.
    if (!std::isfinite(length) || length < 1e-9) return {};
    direction /= length;
    return world.castRay(getEyePos(), {fixed(direction.x), fixed(direction.y), fixed(direction.z)}, reach);
}

void Player::onDigState(const UpdateDigStateMessage& message) {
    digState.digging = message.digging != 0;
    digState.block = {message.block[0], message.block[1], message.block[2]};
    digState.progress = message.progress;
    digState.power = message.power;
    digState.hardness = message.hardness;
    if (!digState.digging) {
        digSound.setSound(Sound::NONE);
        return;
    }
    Block* block = world.getBlockAt(digState.block);
    // An unknown block leaves the sound as it was.
    if (!block) return;
    const Sound& sound =
        block->canManuallyDig() ? block->getManualDiggingSound() : getTool()->getDigSoundFor(selectedStack(), *block);
    // Half a block is added to reach the centre: cell 10, 4, 7 sounds from 10.5, 4.5, 7.5.
    digSound.setPosition(glm::vec3(static_cast<int>(digState.block.x), static_cast<int>(digState.block.y),
                                   static_cast<int>(digState.block.z)) +
                         glm::vec3(0.5f));
    digSound.setSound(sound);
}
