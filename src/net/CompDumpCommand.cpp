/*
 * Finds the chunk at the player's position and has it dump its components, behind the Debug
 * permission. The variant takes no parameters, so extra words get the syntax help. The handler
 * keeps a reference to the world, which must outlive the command.
 */
#include "net/CompDumpCommand.h"

#include "World/Chunk.h"
#include "World/LocalWorld.h"
#include "core/ChatColor.h"
#include "entities/Player.h"

CompDumpCommand::CompDumpCommand(LocalWorld& world) {
    require(UserPermission::Debug);
    addVariant<>("- Dump debugging information about the current chunk.", [&world](Player& player) {
        const fixed3& at = player.getPosition();
        // Each coordinate truncated toward zero.
        auto block = [](fixed value) { return static_cast<int>(static_cast<long long>(cint<long long>(value))); };
        std::shared_ptr<Chunk> chunk = world.getChunk({block(at.x), block(at.y), block(at.z)});
        // A null chunk is answered in chat and nothing is dumped.
        if (!chunk) {
            player.writeChat("The current chunk is not loaded.", ChatColor::error);
            return;
        }
        chunk->dumpComponents();
        player.writeChat("Components of the current chunk have been dumped.", ChatColor::success);
    });
}
