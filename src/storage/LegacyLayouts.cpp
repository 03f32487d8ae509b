/*
 * Decodes the old player, chunk and machine records and builds the machine state that replaces
 * them. Each read() pulls its fields from a FieldReader in stored order, so the order of those
 * calls is the format itself. A machine's newState() then serializes what stays behind once its
 * item list has moved elsewhere. Item stacks travel as opaque bytes, and their codec only finds
 * where one stack ends and the next begins. The read methods return nothing, so a caller has to
 * ask the reader for damage before using the record.
 */
#include "storage/LegacyLayouts.h"

#include <bit>
#include <cmath>
#include <cstring>

// The order matters: dealing the old list fills inventory from entries 0-49 and equipment from
// 50-54, so swapping two stores would move items between them.
const std::vector<LegacyLayouts::StoreLayout> LegacyLayouts::playerStores = {
    {"inventory", 50}, {"equipment", 5}, {"trash", 1}};

LegacyLayouts::Container LegacyLayouts::dealInto(const std::vector<StoreLayout>& stores,
                                                 const std::vector<Stack>& stacks) {
    Container container;
    // Runs on across the stores instead of restarting: with stores of 1, 1 and 4 slots, stack 2
    // lands in slot 0 of the third.
    size_t next = 0;
    for (const StoreLayout& layout : stores) {
        Store& store = container.emplace_back();
        store.name = layout.name;
        // New slots hold no bytes, which means the empty stack, so slots the loop does not reach
        // are already valid.
        store.slots.resize(layout.slots);
        for (uint32_t slot = 0; slot < layout.slots && next < stacks.size(); ++slot) store.slots[slot] = stacks[next++];
    }
    return container;
}

size_t LegacyLayouts::totalSlots(const std::vector<StoreLayout>& stores) {
    size_t total = 0;
    for (const StoreLayout& layout : stores) total += layout.slots;
    return total;
}

bool LegacyLayouts::OldPlayerRecord::isFixedPointForm() const { return std::isnan(legacyVelocity[0]); }

// Reinterprets the bits without converting them: the raw value 0x3FF0000000000000 becomes 1.0. The
// result means something only when isFixedPointForm() is false.
std::array<double, 3> LegacyLayouts::OldPlayerRecord::floatingPosition() const {
    return {std::bit_cast<double>(position[0]), std::bit_cast<double>(position[1]), std::bit_cast<double>(position[2])};
}

void LegacyLayouts::OldPlayerRecord::read(FieldReader& in) {
    in.field("position", position);
    // A field without a default is required: a record that stops here is damaged, while one that
    // stops before an optional field keeps the default.
    in.required("legacy velocity", legacyVelocity);
    in.required("first float", firstFloat);
    in.required("second float", secondFloat);
    in.field("inventory list", inventory);
    in.field("name", name);
    in.field("skin", skin);
    in.field("milestone map", milestones);
    in.required("flag", flag);
    in.field("map pins", pins);
    // Whatever follows the pins of the floating-point form is not its own.
    if (!in.isDamaged() && isFixedPointForm()) in.field("velocity", velocity);
}

void LegacyLayouts::GridFile::read(FieldReader& in) {
    in.required("palette", palette);
    in.required("cell array", cells);
    in.required("meta array", metas);
    in.field("monitor positions", monitors);
}

// The palette is indexed without a check, so checkCells() has to pass first. With the palette {0,
// 7} a cell of 1 gives id 7; with an empty palette it gives id 1.
uint32_t LegacyLayouts::GridFile::blockIdAt(uint32_t index) const {
    uint32_t entry = cells.get(index);
    return palette.empty() ? entry : palette[entry];
}

std::string LegacyLayouts::GridFile::checkCells() const {
    // Comes before the loop, which reads every index below cellCount.
    if (cells.getNumEntries() != cellCount)
        return formatString("its cell array holds $+ cells instead of $+", cells.getNumEntries(), cellCount);
    for (uint32_t index = 0; index < cellCount; ++index) {
        uint32_t entry = cells.get(index);
        if (!palette.empty() && entry >= palette.size())
            return formatString("cell $+ names palette entry $+ of $+", index, entry, palette.size());
        // A cell value keeps the id in its upper 24 bits.
        uint32_t id = blockIdAt(index);
        // An id from 16777216 (2^24) on would lose its top bits when it is shifted left by 8 to
        // make room for the meta.
        if (id >> 24) return formatString("cell $+ holds the block id $+, too large for a cell", index, id);
    }
    return {};
}

void LegacyLayouts::Crate::read(FieldReader& in) {
    in.field("item list", items);
    in.field("nextExtractionSlot", nextExtractionSlot);
}

void LegacyLayouts::ChemicalReactor::read(FieldReader& in) {
    in.field("item list", chamber);
    in.field("isSwitchedOnPriv", isSwitchedOnPriv);
    in.field("temperature", temperature);
    in.field("bufferedEnergy", bufferedEnergy);
    in.field("map", map);
}

std::vector<uint8_t> LegacyLayouts::ChemicalReactor::newState() const {
    // The chamber is left out because moveItems() stores it in the item storage component.
    std::vector<uint8_t> out = serialize(isSwitchedOnPriv, temperature, bufferedEnergy, map);
    // Four unset conditions: the empty stack, comparator 0, value 0.
    for (int k = 0; k < 4; ++k) serializeInto(out, uint8_t{0}, uint8_t{0}, 0);
    return out;
}

void LegacyLayouts::MiningRig::read(FieldReader& in) {
    in.field("item list", storage);
    in.field("position", position);
    in.field("second item list", secondList);
    in.field("pipesLeft", pipesLeft);
    in.field("numLasers", numLasers);
    in.field("currentMiningDamage", currentMiningDamage);
    in.field("byte string", bytes);
    in.field("filter", filter);
}

std::vector<uint8_t> LegacyLayouts::MiningRig::newState() const {
    // Only `storage` leaves the own state; secondList stays in it although it is an item list too.
    std::vector<uint8_t> out =
        serialize(position, secondList, pipesLeft, numLasers, currentMiningDamage, bytes, filter);
    // The flag, then three absent data channels.
    serializeInto(out, uint8_t{0}, uint8_t{0}, uint8_t{0}, uint8_t{0});
    return out;
}

void LegacyLayouts::Pot::read(FieldReader& in) {
    in.field("item list", items);
    in.required("temperature", temperature);
    in.required("progress", progress);
    in.required("fuelCurrent", fuelCurrent);
    in.required("fuelBatch", fuelBatch);
}

void LegacyLayouts::ItemProcessor::read(FieldReader& in) {
    in.field("item list", items);
    in.field("progress", progress);
    in.field("channel map", channels);
}

void LegacyLayouts::GrindingBowl::read(FieldReader& in) {
    in.field("item list", items);
    in.required("progress", progress);
}

void LegacyLayouts::QuartzClock::read(FieldReader& in) {
    // Value by value: the ones before the end keep what was read.
    for (uint64_t& value : values)
        if (!in.field("values", value)) return;
    in.field("item list", items);
}

void LegacyLayouts::ItemListAndRest::read(FieldReader& in) {
    in.field("item list", items);
    // Taken only after the list has decoded, so that it starts right behind the list and can be
    // written back byte for byte.
    if (!in.isDamaged()) rest = in.rest();
}

// The empty stack has no bytes in memory but needs one when stored; without it the next stack
// would be read in its place.
void SerialCodec<LegacyLayouts::Stack>::encode(std::vector<uint8_t>& out, const LegacyLayouts::Stack& stack) {
    if (stack.isEmpty())
        out.push_back(0);
    else
        out.insert(out.end(), stack.bytes.begin(), stack.bytes.end());
}

// Walks the frame without interpreting name or state. For a 1-byte name and 2 state bytes, `at` is
// 2 after the name, the length is read at 3, the state starts at 7 and 9 bytes are used.
size_t SerialCodec<LegacyLayouts::Stack>::decode(const uint8_t* data, size_t length, LegacyLayouts::Stack& stack) {
    if (length == 0) return 0;
    if (data[0] == 0) {
        stack.bytes.clear();
        return 1;
    }
    const void* nul = std::memchr(data, 0, length);
    if (!nul) return 0;
    size_t at = static_cast<size_t>(static_cast<const uint8_t*>(nul) - data) + 1;
    uint32_t stateLength;
    // The count byte, then the state's length.
    if (length - at < 1 + 4 || !IntSerialCodec<uint32_t>::decode(data + at + 1, 4, stateLength)) return 0;
    at += 5;
    // At least 5 bytes followed the name, so `length - at` cannot wrap; comparing by subtraction
    // also keeps a huge stateLength from overflowing a sum.
    if (stateLength >= serial_detail::vectorCountLimit || length - at < stateLength) return 0;
    size_t used = at + stateLength;
    stack.bytes.assign(data, data + used);
    return used;
}

namespace {
constexpr uint8_t skinMagic[4] = {'V', 'S', 'P', 0};
}

// No voxel count is stored: decode() derives it from the sizes, so `voxels` has to hold exactly 4
// * x * y * z bytes.
void SerialCodec<LegacyLayouts::Skin>::encode(std::vector<uint8_t>& out, const LegacyLayouts::Skin& skin) {
    out.insert(out.end(), skinMagic, skinMagic + 4);
    serializeInto(out, skin.x, skin.y, skin.z);
    out.insert(out.end(), skin.voxels.begin(), skin.voxels.end());
}

size_t SerialCodec<LegacyLayouts::Skin>::decode(const uint8_t* data, size_t length, LegacyLayouts::Skin& skin) {
    if (length < 16 || std::memcmp(data, skinMagic, 4) != 0) return 0;
    uint32_t x, y, z;
    deserialize(data + 4, 12, x, y, z);
    constexpr uint32_t max = LegacyLayouts::Skin::maxSize;
    if (x > max || y > max || z > max) return 0;
    // With each size at most 64 the product is at most 1048576, so it cannot overflow.
    size_t voxelBytes = size_t{4} * x * y * z;
    if (length - 16 < voxelBytes) return 0;
    // The skin is assigned only after the last check, so a refused one leaves the target as it
    // was.
    skin.x = x;
    skin.y = y;
    skin.z = z;
    skin.voxels.assign(data + 16, data + 16 + voxelBytes);
    return 16 + voxelBytes;
}
