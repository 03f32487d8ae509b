#include "net/TimeCommand.h"

#include "World/LocalWorld.h"
#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"

TimeCommand::TimeCommand(LocalWorld& world) {
    require(UserPermission::SetTimeOfDay);
    addVariant<int>("<hour> - Set the time to the specified hour.", [&world](Player& player, int hour) {
        // Hours of one clock only: the tick the step brings back into the day
        // must never be negative, since clients take it as an unsigned number.
        if (hour < 0 || hour > 23) {
            player.writeChat("The hour must be between 0 and 23.", ChatColor::error);
            return;
        }
        // Tick 0 is 06:00; hours from 06:00 on give a tick past the day,
        // which the next step brings back into it.
        world.setTimeOfDay((hour + 18) * 3600);
        std::string text = formatString("Time of day set to $+:00", hour);
        player.writeChat(text, ChatColor::success);
        Log::info(text);
    });
}
