/*
 * Turns what players send into world changes and writes figures for debugging. A binary message
 * drops an item, uses the selected one or touches the block aimed at; a chat line is split into
 * words, the first of which picks a command from chatCommands. That table is filled by the two
 * register methods, and most administration commands also get the server they act on.
 */
#include "World/LocalWorld.h"

#include <cstring>
#include <iomanip>
#include <ostream>

#include "World/Chunk.h"
#include "blocks/Block.h"
#include "core/ChatColor.h"
#include "core/Log.h"
#include "core/Parse.h"
#include "core/Vec.h"
#include "entities/ItemEntity.h"
#include "entities/Player.h"
#include "items/Item.h"
#include "net/ApproveCommand.h"
#include "net/BanCommand.h"
#include "net/CompDumpCommand.h"
#include "net/GiveMeCommand.h"
#include "net/GrantCommand.h"
#include "net/HelpCommand.h"
#include "net/KickCommand.h"
#include "net/NoclipCommand.h"
#include "net/RevokeCommand.h"
#include "net/SetCommand.h"
#include "net/SetFoodCommand.h"
#include "net/TimeCommand.h"
#include "net/TpCommand.h"
#include "net/UnbanCommand.h"

// Entities and player actions ----------------------------------------------------

void LocalWorld::dropItem(Player& player) {
    // A reference, so that extractOne takes the item out of the player's own stack and not out of
    // a copy.
    ItemStack& selected = player.selectedStack();
    if (selected.isEmpty()) return;
    glm::vec3 forward = player.getForwardVector();
    ItemStack one = selected.extractOne();
    fixed3 eye = player.getEyePos();
    const fixed3& speed = player.getVelocity();
    fixed3 at = eye, velocity = speed;
    for (int a = 0; a < 3; ++a) {
        // The throw is added to the player's own motion. With forward (1, 0, 0) and a speed of 0.1
        // along x, the item starts 1.2 past the eye and flies at about 0.5 along x.
        velocity[a] = speed[a] + fixed(0.4f * forward[a]);
        at[a] = eye[a] + fixed(1.2f * forward[a]);
    }
    spawn<ItemEntity>(at, velocity, one);
}

void LocalWorld::onPlayerMessage(Player& player, const void* data, uint64_t size) {
    // Anything shorter has no complete type, and the copy below would read past its end.
    if (size < 4) return;
    int32_t type;
    std::memcpy(&type, data, 4);
    // This type needs no body: bytes after the type are ignored.
    if (type == 7) {
        dropItem(player);
        return;
    }
    if (type != 0) return;
    Player::RightClickMessage message;
    // The size has to match exactly, since the whole message is copied from the start of data, its
    // type included.
    if (size != sizeof(message)) return;
    std::memcpy(&message, data, sizeof(message));
    // The ray starts at the host's own eye of the player: a client names
    // only the direction, which the cast normalises (a zero one hits nothing).
    glm::dvec3 direction(double(fixed::fromRaw(message.direction[0])), double(fixed::fromRaw(message.direction[1])),
                         double(fixed::fromRaw(message.direction[2])));
    BlockHit hit = player.castReach(direction);
    if (!hit.hit) return;
    // Direct item use takes the place of touching the block: with an empty stack the click does
    // nothing, even on a block that would react.
    if (player.isUsingItemDirectly()) {
        ItemStack& stack = player.selectedStack();
        if (!stack.isEmpty()) stack.getItem()->onUse(*this, player, stack, hit.position, hit.side);
        return;
    }
    if (Block* block = getBlockAt(hit.position)) block->onInteract(*this, player, hit.position, hit.side, hit.color);
}

void LocalWorld::processCommand(Player& player, const std::string& line) {
    // Logged before the line is split, so a line without words leaves a trace too.
    Log::info(formatString("[$+] /$+", player.getName(), Log::excerpt(line)));
    std::vector<std::string> words = Parse::tokenize(line);
    if (words.empty()) return;
    player.writeChat("/" + line, ChatColor::cmdEcho);
    auto found = chatCommands.find(words[0]);
    if (found != chatCommands.end()) {
        // The command's own name is still words[0]; its arguments start at index 1.
        found->second->execute(player, words);
        return;
    }
    player.writeChat(formatString("Unknown command '$+'", words[0]), ChatColor::error);
    // The player's mistake, not the world's: an info line.
    Log::info(formatString("[$+] Unknown command `$+'", player.getName(), Log::excerpt(words[0])));
}

void LocalWorld::crashOnDuplicateCommand(const std::string& name) {
    crash(formatString("Duplicate command '$+' registered.", name));
}

void LocalWorld::registerGenericCommands() {
    registerChatCommand<TpCommand>("tp");
    registerChatCommand<TimeCommand>("time", *this);
    registerChatCommand<SetCommand>("set");
    registerChatCommand<GiveMeCommand>("giveme");
    registerChatCommand<NoclipCommand>("noclip");
    registerChatCommand<SetFoodCommand>("setfood");
    registerChatCommand<CompDumpCommand>("compdump", *this);
    registerChatCommand<HelpCommand>("help", *this);
}

void LocalWorld::registerAdministrationCommands(IServerAdministration& server) {
    registerChatCommand<ApproveCommand>("approve");
    registerChatCommand<KickCommand>("kick", server);
    registerChatCommand<GrantCommand>("grant", server);
    registerChatCommand<RevokeCommand>("revoke", server);
    registerChatCommand<BanCommand>("ban", server);
    registerChatCommand<UnbanCommand>("unban", server);
}

// Diagnostics -------------------------------------------------------------------

void LocalWorld::writeBlockDebugInfo(std::ostream& out, const Position& position) {
    std::shared_ptr<Chunk> chunk = getChunk(position);
    if (!chunk || !chunk->isReady()) {
        out << "Anchor: chunk not loaded\n";
    } else {
        // The mask keeps cells within 0 to 15 for negative coordinates too: x = 17 gives 1 and x =
        // -1 gives 15.
        std::optional<Position> anchor = chunk->getAnchor(
            {static_cast<int>(position.x) & 15, static_cast<int>(position.y) & 15, static_cast<int>(position.z) & 15});
        out << "Anchor: " << (anchor ? formatString("$+", *anchor) : std::string("NONE")) << '\n';
    }
    out << "Pending signals:\n";
    // The hex and dec switches below stay set on the stream, so the caller's flags are kept here
    // and put back at the end.
    const std::ios_base::fmtflags flags = out.flags();
    // Each matching signal is printed with its key in hex and the ticks left until it is due: one
    // for tick 105 at world time 100 shows 5.
    for (const auto& [tick, signals] : pendingSignals)
        for (const ScheduledSignal& signal : signals)
            if (signal.x == position.x && signal.y == position.y && signal.z == position.z)
                out << "0x" << std::hex << std::setw(8) << signal.key << std::dec << "   "
                    << static_cast<int64_t>(tick - worldTime) << '\n';
    out.flags(flags);
}

void LocalWorld::writeDebugStats(std::ostream& out) {
    out << "Completed world saves: " << store.getLastFinishedGeneration() << '\n';
    out << "Last world write time: " << store.getLastWriteTimeUS() << "us\n";
}

void LocalWorld::onPlayerUpdateBegins(Player& player) {
    World::onPlayerUpdateBegins(player);
    player.updateDiggingState(*this);
    // Below z = -128.
    if (player.getPosition().z.getRaw() + (1LL << 39) < 0) player.achieve("main:DiggingDeeper", 4);
}
