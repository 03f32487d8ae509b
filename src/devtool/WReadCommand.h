#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "devtool/DevCommand.h"

class AtomicDataStore;
class TreeWriter;
class WorldIndex;

// wread: prints a world's own files as a tree: the header, its block table,
// the machine table (with counts per type) and the clocks and pending
// signals, each section when its option is given.
class WReadCommand : public DevCommand {
public:
    enum Section : uint32_t { Windex = 1, BlockTable = 2, MachineTable = 4, MachineStats = 8, Dynamic = 16 };

    int execute(const std::vector<std::string>& args) override;

private:
    static std::optional<uint32_t> parseFlags(const std::vector<std::string>& args);
    static void printBlockTable(const TreeWriter& writer, const WorldIndex& index);
    static void printMachineTable(const TreeWriter& writer, AtomicDataStore& store, const WorldIndex& index,
                                  bool stats);
    static void printDynamic(const TreeWriter& writer, AtomicDataStore& store);
};
