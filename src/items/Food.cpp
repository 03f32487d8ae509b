/*
 * Builds an edible item kind and handles eating it: a use counts only when the actor is a Player
 * and its tryEat accepts the item's name, and then a sound plays and one item leaves the stack.
 */
#include "items/Food.h"

#include "World/LocalWorld.h"
#include "core/Sound.h"
#include "entities/Player.h"
#include "items/ItemStack.h"

Food::Food(std::string name, std::string displayName, std::string icon, uint32_t feedingSteps,
           uint64_t decompositionSteps)
    : BasicItem(std::move(name), std::move(displayName), std::move(icon)), feedingSteps(feedingSteps),
      decompositionSteps(decompositionSteps) {}

void Food::onUse(LocalWorld& world, IWorldActor& actor, ItemStack& stack, const glm::vec<3, cint<int>>&,
                 Side) const {
    auto* player = dynamic_cast<Player*>(&actor);
    // Both refusals return before the sound and extractOne, so a refused meal costs no item.
    if (!player || !player->tryEat(getName()))
        return;
    const fixed3& at = player->getPosition();
    auto whole = [](fixed v) { return static_cast<int>(static_cast<long long>(static_cast<cint<long long>>(v))); };
    world.playSound(Sound::eat, World::Position(whole(at.x), whole(at.y), whole(at.z)), glm::vec3(0.0f));
    stack.extractOne();
}
