#pragma once
#include <cstdint>
#include <unordered_set>

#include "devtool/DevCommand.h"

class StoreReader;

// wdump: prints a store file's index blocks, its tree of hash tables and its
// free-region table, reading the file itself rather than opening it as a
// store, so that it also shows files the store would refuse.
class WDumpCommand : public DevCommand {
public:
    int execute(const std::vector<std::string>& args) override;

private:
    // `visited` holds every table printed so far: a table met again (a cycle
    // or a shared table) is reported instead of printed again.
    static void printHashTable(const StoreReader& file, uint64_t position, uint64_t size, int depth,
                               std::unordered_set<uint64_t>& visited);
};
