#pragma once
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "devtool/DevCommand.h"

class StoreReader;

// wtest: maps every byte range of a store file (header, free-region table,
// free regions, tables, stored files), marks overlaps, gaps and unreadable
// parts, and ends with the number of problems (at most 255) as exit code.
class WTestCommand : public DevCommand {
public:
    struct Region {
        uint64_t base = 0;
        uint64_t size = 0;
        std::string description;
        bool problem = false;
    };

    int execute(const std::vector<std::string>& args) override;

private:
    struct Walk {
        std::unordered_set<uint64_t> visited;
        // Problems that have no byte range of their own in the map.
        uint64_t otherProblems = 0;
    };
    static void testHashTable(const StoreReader& file, uint64_t position, uint64_t size, std::string label,
                              std::vector<Region>& regions, uint32_t depth, Walk& walk);
};
