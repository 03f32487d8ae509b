#pragma once
// The record layouts that only the world upgrade reads and writes: the
// player records of 0.0.15 worlds and the one of 0.0.16, the chunk file
// "grid.dat" of worlds up to 0.0.23, and the own state of the machines whose
// item lists moved into the item storage component, before and after.
//
// Old layouts are read through a FieldReader (fields missing at the end keep
// the defaults given here); new ones are always written whole.
//
// Item stacks are carried as their stored bytes: the upgrade moves stacks
// between layouts without resolving their kinds, so a stack of a kind this
// build does not register comes through unchanged.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/DenseArray.h"
#include "serial/SerialContainers.h"
#include "serial/SerialGlm.h"
#include "serial/SerialRecord.h"
#include "storage/FieldReader.h"

#include <glm/vec3.hpp>

class LegacyLayouts {
public:
    // One item stack as stored: 00 for the empty stack; otherwise the item's
    // name and 00, the count - 1 in one byte, a u32 length L and L state bytes.
    struct Stack {
        // The whole form; no bytes for the empty stack (written as 00).
        std::vector<uint8_t> bytes;
        bool isEmpty() const { return bytes.empty(); }
        bool operator==(const Stack&) const = default;
    };

    // One store of an item container's form: its name, then its slots.
    struct Store {
        std::string name;
        std::vector<Stack> slots;
        SERIAL_FIELDS(name, slots)
    };
    // An item container's form: u32 store count, then the stores in order.
    using Container = std::vector<Store>;
    struct StoreLayout {
        const char* name;
        uint32_t slots;
    };
    // A container of the stores, in order, filled with the stacks dealt out
    // in their order: the first store's slots first, then the next store's.
    // Stores beyond the stacks stay empty; stacks beyond the slots are dropped.
    static Container dealInto(const std::vector<StoreLayout>& stores, const std::vector<Stack>& stacks);
    static size_t totalSlots(const std::vector<StoreLayout>& stores);

    // A player's skin, a voxel sprite: "VSP", 00, u32 x, y, z (each at most
    // 64), then 4 bytes per voxel.
    struct Skin {
        static constexpr uint32_t maxSize = 64;
        uint32_t x = 0, y = 0, z = 0;
        std::vector<uint8_t> voxels;
        bool operator==(const Skin&) const = default;
    };

    struct MilestoneEntry {
        std::string id;
        uint64_t mask = 0;
        bool operator==(const MilestoneEntry&) const = default;
        SERIAL_FIELDS(id, mask)
    };

    struct MapPin {
        std::string name;
        int x = 0, y = 0;
        bool placed = false;
        std::array<uint8_t, 4> colour{};
        std::array<uint8_t, 4> extra{};
        bool operator==(const MapPin&) const = default;
        SERIAL_FIELDS(name, x, y, placed, colour, extra)
    };

    // A player file of a 0.0.15 world, in its fixed-point form (the form with
    // a NaN as the x of the legacy velocity). In the floating-point form the
    // first 24 bytes are the position as three doubles and the legacy
    // velocity is the velocity; nothing after the map pins belongs to it.
    struct OldPlayerRecord {
        std::array<int64_t, 3> position{};     // raw 32.32
        std::array<float, 3> legacyVelocity{}; // no default
        float firstFloat = 0, secondFloat = 0; // no default
        std::vector<Stack> inventory;          // 0-49 inventory, 50-54 equipment
        std::string name;
        Skin skin;
        std::vector<MilestoneEntry> milestones;
        bool flag = false; // no default
        std::vector<MapPin> pins;
        std::array<int64_t, 3> velocity{}; // raw 32.32, fixed-point form only

        bool isFixedPointForm() const;
        // The position of the floating-point form: the first 24 bytes as doubles.
        std::array<double, 3> floatingPosition() const;

        void read(FieldReader& in);
    };

    // The player record of 0.0.16.
    struct PlayerRecord {
        std::array<int64_t, 3> position{};
        std::array<int64_t, 3> velocity{};
        float firstFloat = 0, secondFloat = 0;
        Container items; // "inventory" (50), "equipment" (5), "trash" (1)
        std::string name;
        Skin skin;
        std::vector<MilestoneEntry> milestones;
        bool flag = false;
        std::vector<MapPin> pins;
        SERIAL_FIELDS(position, velocity, firstFloat, secondFloat, items, name, skin, milestones, flag, pins)
    };
    static const std::vector<StoreLayout> playerStores;

    // "grid.dat": block ids (a palette, or the cell values themselves when
    // the palette is empty), one meta per cell and the monitoring machines.
    struct GridFile {
        static constexpr uint32_t cellCount = 4096;
        std::vector<uint32_t> palette;
        DenseArray cells;
        std::array<uint8_t, cellCount> metas{};
        std::vector<glm::ivec3> monitors;

        void read(FieldReader& in);
        // Empty when every cell holds a block id that the palette (if any)
        // has and that a cell value can carry; else what is wrong.
        std::string checkCells() const;
        uint32_t blockIdAt(uint32_t index) const;
    };

    // Machine own-state sections; each old one begins with the item list.
    struct Crate {
        std::vector<Stack> items;
        uint32_t nextExtractionSlot = 0;
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const { return serialize(nextExtractionSlot); }
    };

    struct IntMapEntry {
        std::string key;
        int value = 0;
        SERIAL_FIELDS(key, value)
    };
    struct ChemicalReactor {
        std::vector<Stack> chamber;
        bool isSwitchedOnPriv = false;
        int temperature = 300;
        int bufferedEnergy = 0;
        std::vector<IntMapEntry> map; // as read, in its order
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const;
    };

    struct FilterConfig {
        uint8_t type = 0; // extract all
        std::vector<Stack> stacks;
        SERIAL_FIELDS(type, stacks)
    };
    struct MiningRig {
        std::vector<Stack> storage;
        std::array<int, 3> position{};
        std::vector<Stack> secondList;
        int pipesLeft = 32;
        int numLasers = 1;
        int currentMiningDamage = 0;
        std::vector<uint8_t> bytes;
        FilterConfig filter;
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const;
    };

    struct Pot {
        std::vector<Stack> items;
        uint32_t temperature = 0, progress = 0, fuelCurrent = 0, fuelBatch = 0; // no defaults
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const { return serialize(temperature, progress, fuelCurrent, fuelBatch); }
    };

    struct ItemProcessor {
        std::vector<Stack> items;
        int progress = 0;
        std::vector<std::array<uint8_t, 2>> channels; // trigger, channel; as read
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const { return serialize(progress, channels); }
    };

    struct GrindingBowl {
        std::vector<Stack> items;
        uint32_t progress = 0; // no default
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const { return serialize(progress); }
    };

    struct QuartzClock {
        std::array<uint64_t, 4> values{};
        std::vector<Stack> items;
        void read(FieldReader& in);
        std::vector<uint8_t> newState() const { return serialize(values); }
    };

    // An item list followed by state this upgrade does not look into.
    struct ItemListAndRest {
        std::vector<Stack> items;
        std::vector<uint8_t> rest;
        void read(FieldReader& in);
    };
};

template<>
struct SerialCodec<LegacyLayouts::Stack> {
    static constexpr size_t minSize = 1;
    static void encode(std::vector<uint8_t>& out, const LegacyLayouts::Stack& stack);
    // 0 for a stack whose framing does not fit the range.
    static size_t decode(const uint8_t* data, size_t length, LegacyLayouts::Stack& stack);
};

template<>
struct SerialCodec<LegacyLayouts::Skin> {
    static constexpr size_t minSize = 16;
    static void encode(std::vector<uint8_t>& out, const LegacyLayouts::Skin& skin);
    // 0 for a bad magic, a size above 64 or missing voxel bytes.
    static size_t decode(const uint8_t* data, size_t length, LegacyLayouts::Skin& skin);
};
