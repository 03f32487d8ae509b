/*
 * Moves items along a belt by counting ticks instead of touching each item, and reads and writes a
 * belt's serial form. An item's step is tick + pos in wrapping 32-bit arithmetic, so changing one
 * of the two moves the item unless the other makes up for it. The item list runs from the lowest
 * step to the highest: advance looks at the back item first, and tryInsertAt needs that order to
 * find a place.
 */
#include "World/Belt.h"

#include "World/BeltManager.h"
#include "World/LocalWorld.h"

World::Position Belt::getEndPos() const {
    Position d = direction();
    int n = static_cast<int>(length);
    return {start.x + d.x * n, start.y + d.y * n, start.z + d.z * n};
}

// Where side.sign() is -1 the index still counts up from the start: start 5 and position 3 give (3
// - 5) * -1 = 2.
std::optional<int> Belt::getBlockOffset(const Position& position) const {
    int axis = side.axis();
    for (int a = 0; a < 3; ++a)
        if (a != axis && position[a] != start[a]) return std::nullopt;
    // Compared unsigned, so positions behind the start do not match.
    uint32_t k = static_cast<uint32_t>(static_cast<int>(position[axis]) - static_cast<int>(start[axis])) *
                 static_cast<uint32_t>(side.sign());
    if (k >= length) return std::nullopt;
    return static_cast<int>(k);
}

// With 17 items on 16 blocks this is 2 + 1 = 3.
int Belt::getWeight() const {
    uint64_t weight = (items.size() + 15) / 16 + (uint64_t(length) + 15) / 16;
    return weight < 1 ? 1 : static_cast<int>(weight);
}

void Belt::advance(LocalWorld& world) {
    if (items.empty()) {
        ++tick;
        return;
    }
    Element& back = items.back();
    int64_t last = int64_t(stepsPerBlock) * length - 1;
    if (static_cast<int32_t>(tick + back.pos) < last) {
        ++tick;
        return;
    }
    // Whatever follows the belt takes from back.stack in place, so an empty stack afterwards means
    // the item has left. endBelt spares the search for the next belt while the layout stays the
    // same.
    world.getBeltManager().tryInsertInto(getEndPos(), side.opposite(), back.stack, &endBelt);
    if (back.stack.isEmpty()) {
        items.pop_back();
    } else {
        // The item stays on its step, and so does every item that would come
        // closer than 4 steps to one held.
        --back.pos;
        // Each item is compared with the already corrected pos of the one ahead. With the back
        // item held at step 15, its pos now stands for 14: an item at 11 is held too (11 + 4 >
        // 14), while one at 10 moves on to 11, and the walk stops there.
        auto ahead = items.rbegin();
        for (auto it = std::next(items.rbegin()); it != items.rend(); ++it, ++ahead) {
            if (it->pos + minItemDistance <= ahead->pos) break;
            --it->pos;
        }
    }
    ++version;
    ++tick;
}

void Belt::tryInsertAt(int step, ItemStack& stack) {
    if (stack.isEmpty()) return;
    auto place = items.begin();
    for (; place != items.end(); ++place) {
        int c = static_cast<int>(tick + place->pos);
        if (std::abs(step - c) < minItemDistance) return;
        if (c >= step) break;
    }
    ItemStack one = stack.extractOne();
    if (one.isEmpty()) return;
    // The subtraction may wrap: step 2 at tick 10 stores 2^32 - 8, and adding the tick gives 2
    // again. Inserting before the first item at or beyond the step keeps the list in order.
    items.insert(place, Element{static_cast<uint32_t>(step) - tick, std::move(one)});
    ++version;
}

// The version stands in for the items, which are not compared; the tick is left out, so callers
// that care compare it themselves.
bool operator==(const Belt& a, const Belt& b) {
    return a.id == b.id && a.start == b.start && a.side == b.side && a.operational == b.operational &&
           a.length == b.length && a.version == b.version;
}

void SerialCodec<Belt>::encode(std::vector<uint8_t>& out, const Belt& belt) {
    for (int a = 0; a < 3; ++a) SerialCodec<int32_t>::encode(out, static_cast<int32_t>(belt.start[a]));
    SerialCodec<int32_t>::encode(out, belt.side.asNumber());
    SerialCodec<bool>::encode(out, belt.operational);
    SerialCodec<uint32_t>::encode(out, belt.tick);
    SerialCodec<uint32_t>::encode(out, belt.length);
    SerialCodec<uint32_t>::encode(out, static_cast<uint32_t>(belt.items.size()));
    for (const Belt::Element& element : belt.items) {
        SerialCodec<uint32_t>::encode(out, element.pos);
        SerialCodec<ItemStack>::encode(out, element.stack);
    }
}

// Everything is read into locals first, so a failed decode leaves the belt as it was. The id and
// version are not touched.
size_t SerialCodec<Belt>::decode(const uint8_t* data, size_t length, Belt& belt) {
    size_t used = 0;
    auto take = [&](auto& value) {
        size_t n = SerialCodec<std::decay_t<decltype(value)>>::decode(data + used, length - used, value);
        used += n;
        return n != 0;
    };
    int32_t x, y, z, side;
    bool operational;
    uint32_t tick, blocks, count;
    if (!take(x) || !take(y) || !take(z) || !take(side) || !take(operational) || !take(tick) || !take(blocks) ||
        !take(count))
        return 0;
    // A side outside 0 to 5, a length outside 1 to maxLength or a count with
    // bit 31 set is not a belt; the items are read one by one, bounded by the
    // bytes present.
    if (side < 0 || side > 5 || blocks == 0 || blocks > Belt::maxLength || (count & 0x80000000u)) return 0;
    std::list<Belt::Element> items;
    for (uint32_t k = 0; k < count; ++k) {
        Belt::Element element;
        if (!take(element.pos) || !take(element.stack)) return 0;
        items.push_back(std::move(element));
    }
    belt.start = {x, y, z};
    belt.side = Side(side);
    belt.operational = operational;
    belt.tick = tick;
    belt.length = blocks;
    belt.items = std::move(items);
    return used;
}
