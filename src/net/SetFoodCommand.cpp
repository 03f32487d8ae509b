/*
 * Registers one chat command form that checks a food name and an amount, then hands the player a
 * whole new stomach list. Either check failing answers in chat and leaves the stomach as it was.
 */
#include "net/SetFoodCommand.h"

#include "core/ChatColor.h"
#include "core/Format.h"
#include "core/Log.h"
#include "entities/Player.h"
#include "items/Food.h"
#include "items/ItemRegistry.h"

SetFoodCommand::SetFoodCommand() {
    require(UserPermission::SetFood);
    addVariant<std::string, int>(
        "<item-id> <amount> - Change stomach contents to the specified amount of food.",
        [](Player& player, const std::string& name, int amount) {
            // The cast gives null for a null item as well as for an item that is not food, so one
            // test covers both.
            if (!dynamic_cast<Food*>(itemRegistry.getItemByName(name))) {
                player.writeChat(formatString("No such food item: $+", name), ChatColor::error);
                return;
            }
            const int most = static_cast<int>(Player::maxFoods);
            // A negative amount must stop here: the cast to size_t below would turn it into a huge
            // count.
            if (amount < 0 || amount > most) {
                player.writeChat(formatString("Food amount must be between 0 and $+", most), ChatColor::error);
                return;
            }
            // One entry per unit: an amount of 3 makes a list of the name three times, and 0 an
            // empty list.
            player.setStomach(std::vector<std::string>(static_cast<size_t>(amount), name));
            player.writeChat("Stomach content changed.", ChatColor::success);
            Log::info(formatString("'$+' set stomach content to $+ * $+", player.getName(), name, amount));
        });
}
