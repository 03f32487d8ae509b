/*
 * Defines three achievements for maps and the compass, each with an index, icons, a title, a help
 * text and a list of milestone and index pairs. PlayerTriggerRegistry files its Navigation keys
 * under the same indexes, so a renumbering has to be made in both places.
 */
#include "progression/NavigationMilestone.h"


NavigationMilestone::NavigationMilestone() : Milestone(Icon::material("paperSheet"), Icon::material("paperMap"), "Navigation") {
    addAchievement(0, Icon::material("carvedMap"), Icon::material("carvedMap"), "Use a carved map",
                   "*{action|Construct} a {item|main:carvedMap}.\n"
                   "@constructTable|main:carvedMap|1|main:planks|1|main:stick|8\n"
                   "*Place the map in an {equipmentSlot} to equip it.\n"
                   "*A mini-map now shows, and you can open the larger map.\n",
                   {{"main:Carpentry", 2}});
    addAchievement(1, Icon::material("compass"), Icon::material("compass"), "Make a compass",
                   "*{action|Construct} a {item|main:compass}.\n"
                   "@constructTable|main:compass|1|main:ironIngot|1|main:nickelIngot|1\n",
                   {{"$JOIN", 2}});
    // The pairs match the ingredients: in the trigger table Carpentry 11 is the paper sheet,
    // Navigation 1 the compass and BrickByBrick 5 the green dye.
    addAchievement(2, Icon::material("paperMap"), Icon::material("paperMap"), "Make a paper map",
                   "*{action|Construct} a {item|main:paperMap}.\n"
                   "@constructTable|main:paperMap|1|main:paperSheet|1|main:compass|1|main:greenDye|4\n"
                   "*Place the map in an {equipmentSlot} to equip it.\n"
                   "*A mini-map now shows, and you can open the larger map.\n"
                   "*With the paper map you can place and name pins on the map.\n",
                   {{"main:Carpentry", 11}, {ID, 1}, {"main:BrickByBrick", 5}});
}
