/*
 * Keeps the list of belts in line with the blocks and machines of the world, and passes items from
 * a belt's end to what lies there. Belt::advance calls back into tryInsertInto, which may put the
 * item on another belt or spawn an entity. Changes of where belts lie raise layoutChanges, because
 * belts remember raw pointers to their successors under that count. When a belt's start moves by a
 * block, its tick moves by 8 steps the other way, so the items stay where they are in the world.
 */
#include "World/BeltManager.h"

#include "World/LocalWorld.h"
#include "blocks/Block.h"
#include "core/Log.h"
#include "entities/ItemEntity.h"
#include "machines/IBeltMachine.h"
#include "machines/Machine.h"
#include "machines/MachineArena.h"
#include "serial/SerialContainers.h"

namespace {

// Belts lie in the machines' arena, near the motors that walk them.
std::shared_ptr<Belt> makeBelt() {
    return std::allocate_shared<Belt>(MachineAllocator<Belt>());
}

World::Position step(const World::Position& p, const World::Position& d, int k) {
    return {p.x + d.x * k, p.y + d.y * k, p.z + d.z * k};
}

fixed3 centreOf(const World::Position& p) {
    return {fixed(p.x) + fixed(0.5f), fixed(p.y) + fixed(0.5f), fixed(p.z) + fixed(0.5f)};
}

} // namespace

void BeltManager::report(const Belt& belt) {
    world.onBeltUpdated(belt, false);
}

// Fills the gap with the last belt, so the order of the list changes and a loop that removes must
// look at the same index again.
void BeltManager::removeAt(size_t index) {
    belts[index] = std::move(belts.back());
    belts.pop_back();
}

void BeltManager::drop(const Position& block, Belt::Element& element) {
    world.spawn<ItemEntity>(centreOf(block), fixed3(fixed(0), fixed(0), fixed(0)), element.stack);
}

std::shared_ptr<Belt> BeltManager::acquireOperationalBelt(const Position& source, Side side) {
    Position d = side.out();
    for (const std::shared_ptr<Belt>& belt : belts) {
        if (belt->start != source || belt->side != side) continue;
        // Only an operational belt may start on a machine's own block; finding a plain one there
        // ends the process.
        if (!belt->operational)
            crash("acquireOperationalBelt was called with a source position and direction of an existing belt, but "
                  "the belt is not operational. This implies that a machine is being created over an existing belt, "
                  "which is an inconsistent state.");
        return belt;
    }
    Position next = step(source, d, 1);
    for (const std::shared_ptr<Belt>& belt : belts) {
        if (belt->operational || belt->side != side || belt->start != next) continue;
        // Extended back over the machine's block; items keep their places.
        ++layoutChanges;
        // Start, length and tick change together: an item at step 2 of the old first block gets
        // step 10, which is step 2 of what is now the second block.
        belt->start = source;
        belt->length += 1;
        belt->operational = true;
        belt->tick += Belt::stepsPerBlock;
        return belt;
    }
    ++layoutChanges;
    auto belt = makeBelt();
    belt->id = world.allocBeltId();
    belt->start = source;
    belt->side = side;
    belt->operational = true;
    belts.push_back(belt);
    report(*belt);
    return belt;
}

void BeltManager::addBeltSegment(const Position& position, Side side) {
    ++layoutChanges;
    Position d = side.out();
    std::shared_ptr<Belt> upstream, downstream;
    size_t downstreamIndex = 0;
    // The belt ending here may be operational, since it only grows at its end. The one starting
    // after must be plain, because an operational belt's start is its machine's block and cannot
    // move back.
    for (const std::shared_ptr<Belt>& belt : belts)
        if (belt->side == side && belt->getEndPos() == position) {
            upstream = belt;
            break;
        }
    Position next = step(position, d, 1);
    for (size_t k = 0; k < belts.size(); ++k)
        if (!belts[k]->operational && belts[k]->side == side && belts[k]->start == next) {
            downstream = belts[k];
            downstreamIndex = k;
            break;
        }
    // Done before the shift below is computed, which needs the length with the new block included.
    if (upstream) upstream->length += 1;
    if (upstream && downstream) {
        // Joined into the upstream belt; the downstream items keep their
        // places on the blocks.
        uint32_t shift = downstream->tick - upstream->tick + Belt::stepsPerBlock * upstream->length;
        for (Belt::Element& element : downstream->items) element.pos += shift;
        // The downstream items all lie beyond the upstream blocks, so appending them keeps the
        // list ordered by step.
        upstream->items.splice(upstream->items.end(), downstream->items);
        upstream->length += downstream->length;
        upstream->version += 1;
        if (!upstream->operational) report(*upstream);
        // The joined belt lives on under the upstream id; only the downstream id goes.
        world.onBeltRemoved(downstream->id);
        removeAt(downstreamIndex);
    } else if (downstream) {
        downstream->start = position;
        downstream->length += 1;
        downstream->tick += Belt::stepsPerBlock;
        report(*downstream);
    } else if (upstream) {
        if (!upstream->operational) report(*upstream);
    } else {
        auto belt = makeBelt();
        belt->id = world.allocBeltId();
        belt->start = position;
        belt->side = side;
        belts.push_back(belt);
        report(*belt);
    }
}

void BeltManager::removeBeltSegment(const Position& position) {
    for (size_t index = 0; index < belts.size();) {
        // This copy keeps the belt alive after removeAt takes it off the list.
        std::shared_ptr<Belt> belt = belts[index];
        std::optional<int> offset = belt->getBlockOffset(position);
        if (!offset) {
            ++index;
            continue;
        }
        ++layoutChanges;
        int k = *offset;
        int blocks = static_cast<int>(belt->length);
        Position d = belt->direction();
        Position removed = step(belt->start, d, k);
        auto stepOf = [&](const Belt::Element& e) { return static_cast<int32_t>(belt->tick + e.pos); };
        // A belt of one block also comes here, being both first and last. The belt turns plain, as
        // the block that went may have been its machine.
        if (k == 0) {
            belt->length -= 1;
            belt->operational = false;
            // Must run before the tick changes below, as stepOf reads it; afterwards an item at
            // step 11 counts as step 3 of the new first block.
            while (!belt->items.empty() && stepOf(belt->items.front()) < Belt::stepsPerBlock) {
                drop(removed, belt->items.front());
                belt->items.pop_front();
            }
            belt->start = step(belt->start, d, 1);
            belt->tick -= Belt::stepsPerBlock;
            if (belt->length == 0) {
                world.onBeltRemoved(belt->id);
                removeAt(index);
                // The index stays, since another belt may have been moved into this slot.
                continue;
            }
            report(*belt);
        } else if (k == blocks - 1) {
            belt->length -= 1;
            while (!belt->items.empty() && stepOf(belt->items.back()) >= Belt::stepsPerBlock * (blocks - 1)) {
                drop(removed, belt->items.back());
                belt->items.pop_back();
            }
            if (!belt->operational) report(*belt);
        } else {
            // Taking block 2 out of 5 leaves blocks 0 and 1 here and gives 3 and 4 to the new
            // belt. Items on steps 16 to 23 drop, and one at step 27 goes to the new belt at step
            // 27 - 24 = 3, both belts having the same tick. The new belt is plain, whatever the
            // old one was.
            auto split = makeBelt();
            split->id = world.allocBeltId();
            split->start = step(belt->start, d, k + 1);
            split->side = belt->side;
            split->tick = belt->tick;
            split->length = static_cast<uint32_t>(blocks - k - 1);
            belt->length = static_cast<uint32_t>(k);
            int first = Belt::stepsPerBlock * k;
            for (auto it = belt->items.begin(); it != belt->items.end();) {
                int c = stepOf(*it);
                if (c < first) {
                    ++it;
                } else if (c < first + Belt::stepsPerBlock) {
                    drop(removed, *it);
                    it = belt->items.erase(it);
                } else {
                    it->pos -= static_cast<uint32_t>(first + Belt::stepsPerBlock);
                    // The iterator moves on before its node does; otherwise the loop would carry
                    // on inside the new belt's list.
                    split->items.splice(split->items.end(), belt->items, it++);
                }
            }
            if (!belt->operational) report(*belt);
            // The loop reaches the new belt later too, but it starts one block past the position
            // and so is passed over.
            belts.push_back(split);
            report(*split);
        }
        ++index;
    }
}

void BeltManager::tryInsertInto(const Position& position, Side side, ItemStack& stack, Belt::EndBelt* remembered) {
    if (stack.isEmpty()) return;
    // Machines come before belts, because an operational belt starts on its machine's own block. A
    // machine that is no belt machine takes nothing and blocks the way.
    if (std::shared_ptr<Machine> machine = world.getMachineForPart(position)) {
        if (auto* taker = dynamic_cast<IBeltMachine*>(machine.get())) taker->onItemStackEntering(side, stack);
        return;
    }
    Belt* holder = nullptr;
    if (remembered && remembered->layoutChanges == layoutChanges && remembered->at == position) {
        // The same layout: the belt found then is still listed and there.
        holder = remembered->belt;
    } else {
        for (const std::shared_ptr<Belt>& belt : belts)
            if (belt->getBlockOffset(position)) {
                holder = belt.get();
                break;
            }
        // Finding no belt is remembered as well, so a belt ending in the open does not search the
        // list at each hand-off.
        if (remembered) *remembered = {position, layoutChanges, holder};
    }
    if (holder) {
        std::optional<int> k = holder->getBlockOffset(position);
        // Entering block 3 means step 26. If an item is closer than 4 steps to it, the stack stays
        // as it was and the giving belt holds its item.
        holder->tryInsertAt(Belt::stepsPerBlock * *k + Belt::entryStep, stack);
        if (!holder->operational) report(*holder);
        return;
    }
    if (Block* block = world.getBlockAt(position)) {
        BoundingBox<fixed> cell(fixed(position.x), fixed(position.y), fixed(position.z), fixed(position.x + 1),
                                fixed(position.y + 1), fixed(position.z + 1));
        if (block->isIntersectedBy(world, position, cell)) return;
    }
    world.spawn<ItemEntity>(centreOf(position), fixed3(fixed(0), fixed(0), fixed(0)), stack);
    // The entity now stands for the whole stack; emptying it tells the caller that everything was
    // taken.
    stack = ItemStack();
}

void BeltManager::tryAdvanceBelt(const Position& position) {
    for (size_t k = 0; k < belts.size(); ++k) {
        if (!belts[k]->getBlockOffset(position)) continue;
        // Handing an item on may add belts.
        std::shared_ptr<Belt> belt = belts[k];
        belt->advance(world);
        if (!belt->operational) report(*belt);
        return;
    }
}

// The belts are read into a list of their own and swapped in only once all have decoded, so a
// failure leaves the current belts, ids and layout count alone.
bool BeltManager::load(const std::vector<uint8_t>& bytes) {
    uint32_t count = 0;
    if (SerialCodec<uint32_t>::decode(bytes.data(), bytes.size(), count) == 0 || (count & 0x80000000u)) return false;
    // Each belt takes at least its fixed fields, so a count beyond the bytes
    // present fails at the first belt that is not there.
    std::vector<std::shared_ptr<Belt>> read;
    size_t used = 4;
    for (uint32_t k = 0; k < count; ++k) {
        auto belt = makeBelt();
        size_t n = SerialCodec<Belt>::decode(bytes.data() + used, bytes.size() - used, *belt);
        if (n == 0) return false;
        used += n;
        read.push_back(std::move(belt));
    }
    belts = std::move(read);
    // The former belts may be gone now, so pointers remembered under the old count must no longer
    // match.
    ++layoutChanges;
    for (const std::shared_ptr<Belt>& belt : belts) {
        belt->id = world.allocBeltId();
        report(*belt);
    }
    return true;
}

void BeltManager::save() {
    std::vector<uint8_t>& out = world.getPlanner().newFile("belts.dat");
    SerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(belts.size()));
    for (const std::shared_ptr<Belt>& belt : belts) SerialCodec<Belt>::encode(out, *belt);
}
