#pragma once
// A disk in memory beneath an AtomicDataStore, for crash tests. What was
// synced is durable; writes since the last sync are pending, and a crash may
// lose them, keep them or tear them. The "process" ends (SimulatedCrash is
// thrown) right after a chosen write or sync.
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/StoreFile.h"

namespace testutil {

struct SimulatedCrash {};

class SimulatedDisk {
public:
    enum class Loss { DropAll, KeepAll, Random, Shredded };

    // A file layer over this disk; one disk holds one file.
    std::unique_ptr<StoreFile> file();

    // The disk as a reboot after the crash finds it: pending writes dropped,
    // kept, (Random) each kept or dropped with one of them torn, or
    // (Shredded) every one cut at up to four points with each piece kept or
    // dropped by itself, so that many writes are torn, each in several places.
    std::string afterCrash(Loss loss, std::mt19937& random) const;
    // Starts over with `image` as the durable contents of an existing file.
    void reboot(std::string image);

    bool exists = false;
    bool held = false;
    bool failLock = false;
    bool failWrites = false; // every write fails, as on a full or failing disk
    std::string durable;
    std::string current;
    struct Write {
        uint64_t offset;
        std::string bytes;
    };
    std::vector<Write> pending;
    uint64_t operations = 0; // writes and syncs so far
    uint64_t syncs = 0;
    uint64_t crashAfter = std::numeric_limits<uint64_t>::max();
};

} // namespace testutil
