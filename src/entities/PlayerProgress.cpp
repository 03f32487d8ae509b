/*
 * Keeps a player's achievement progress as one 64-bit mask per milestone id, one bit per
 * achievement, and works out completion and reachability from those masks and the milestone
 * registry. achieve sets a bit, announces it and sends a message, while onAchievementCompleted
 * sets a bit for declared content and plays a sound. Placing a block raises a trigger and, in a
 * local world, credits the machine there to the player.
 */
#include "entities/Player.h"

#include "World/LocalWorld.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Sound.h"
#include "machines/Machine.h"
#include "machines/components/AttributionComponent.h"
#include "net/ServerWorld.h"
#include "progression/JoinMilestone.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"

void Player::achieve(const std::string& milestoneId, int achievementBit) {
    // A repeated achievement ends here, with no second announcement or message. Under
    // JoinMilestone::ID the test is reachability, so an achievement whose dependencies are met
    // stops here too.
    if (hasCompletedAchievement(milestoneId, achievementBit)) return;
    milestoneProgress[milestoneId] |= uint64_t{1} << (achievementBit & 63);
    // Content the registry does not know is recorded and sent, but not announced.
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    const Milestone::Achievement* achievement = milestone ? milestone->findAchievement(achievementBit) : nullptr;
    if (achievement) {
        // Read after the bit is stored, so the achievement that fills the mask also brings out the
        // milestone lines.
        bool completed = hasCompletedMilestone(milestoneId);
        std::string positive = ChatColor::code(ChatColor::positiveStat), done = ChatColor::code(ChatColor::progressDone);
        if (auto* server = dynamic_cast<ServerWorld*>(&world)) {
            server->sendChatToAllPlayers(
                formatString("$+ACHIEVEMENT UNLOCKED by $+: $+$+", positive, name, done, achievement->title),
                ChatColor::plain);
            Log::info(formatString("Achievement unlocked by $+: $+", name, achievement->title));
            if (completed) {
                server->sendChatToAllPlayers(
                    formatString("$+MILESTONE COMPLETED by $+: $+$+", positive, name, done, milestone->title),
                    ChatColor::plain);
                Log::info(formatString("Milestone completed by $+: $+", name, milestone->title));
            }
        } else {
            writeChat(formatString("$+ACHIEVEMENT UNLOCKED: $+$+", positive, done, achievement->title), ChatColor::plain);
            if (completed)
                writeChat(formatString("$+MILESTONE COMPLETED: $+$+", positive, done, milestone->title),
                          ChatColor::plain);
        }
    }
    // The cast keeps the low eight bits, which include the six that pick the mask bit: 300 becomes
    // 44, and both select bit 44.
    sendOwnSerialMessage(MessageType::AchievementCompleted, milestoneId, static_cast<uint8_t>(achievementBit));
}

void Player::onBlockPlaced(const std::string& blockName, const glm::vec<3, cint<int>>& position) {
    playerTriggerRegistry.raise(*this, formatString("main:BlockPlaced::$+", blockName));
    auto* local = dynamic_cast<LocalWorld*>(&world);
    if (!local) return;
    std::shared_ptr<Machine> machine = local->findMachine(position);
    // Only a machine whose own position is the placed block gets the attribution.
    if (!machine || machine->getPosition() != position) return;
    if (auto* attribution = machine->tryGetComponent<AttributionComponent>())
        attribution->attribute(AttributionComponent::placedKey, *this);
}

// ---- Progress ----

bool Player::hasCompletedAchievement(const std::string& milestoneId, int index) {
    if (milestoneId == JoinMilestone::ID) return isAchievementReachable(milestoneId, index);
    // The unsigned cast keeps the shift within 0 to 63 and picks the same bit as achieve does: 70
    // reads bit 6, -1 reads bit 63.
    return (milestoneProgress[milestoneId] >> (static_cast<unsigned>(index) % 64)) & 1;
}

bool Player::hasCompletedMilestone(const std::string& milestoneId) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    if (!milestone) return false;
    uint64_t progress = milestoneProgress[milestoneId];
    // Bits outside the mask are ignored: mask 0b011 with progress 0b111 is complete. A zero mask
    // is complete from the start.
    return (progress & milestone->achievementMask) == milestone->achievementMask;
}

// An achievement without dependencies is reachable at once. Dependencies under JoinMilestone::ID
// lead back here through hasCompletedAchievement, so they must not form a cycle.
bool Player::isAchievementReachable(const std::string& milestoneId, int index) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    const Milestone::Achievement* achievement = milestone ? milestone->findAchievement(index) : nullptr;
    if (!achievement) return false;
    for (const Milestone::Dependency& dependency : achievement->dependencies)
        if (!hasCompletedAchievement(dependency.milestoneId, dependency.index)) return false;
    return true;
}

// One reachable achievement is enough, completed or not; an empty achievementOrder gives false.
bool Player::isMilestoneReachable(const std::string& milestoneId) {
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    if (!milestone) return false;
    for (int index : milestone->achievementOrder)
        if (isAchievementReachable(milestoneId, index)) return true;
    return false;
}

void Player::onAchievementCompleted(const std::string& milestoneId, uint8_t index) {
    // Only achievements the content declares: a peer's id or index of
    // nothing leaves no entry behind.
    if (!milestoneRegistry.isDeclared(milestoneId, index)) return;
    // A reference into the stored masks, so the completeness test below sees the new bit.
    uint64_t& progress = milestoneProgress[milestoneId];
    progress |= uint64_t{1} << (index % 64);
    const Milestone* milestone = milestoneRegistry.findMilestone(milestoneId);
    bool complete = milestone && (progress & milestone->achievementMask) == milestone->achievementMask;
    (complete ? Sound::milestoneCompleted : Sound::achievement).play();
}
