#pragma once
// The staged write plan of a running world: every entry it saves is staged here
// and committed later as one generation on a worker thread. Reads go through
// the plan, so the world sees its own unsaved changes, also while a handed-over
// plan is still being committed.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "storage/AtomicDataStore.h"

class DataUpdatePlanner {
public:
    using Files = std::map<std::string, std::vector<uint8_t>>;
    // A handed-over plan. The commit holds it until its update has finished;
    // the planner only refers to it, so it is freed when the commit lets go.
    using Plan = std::shared_ptr<const Files>;

    DataUpdatePlanner() = default;
    DataUpdatePlanner(const DataUpdatePlanner&) = delete;
    DataUpdatePlanner& operator=(const DataUpdatePlanner&) = delete;

    // The staged buffer for the entry, emptied; the caller fills it.
    std::vector<uint8_t>& newFile(const std::string& name);
    // Stages the deletion of the entry (empty contents).
    void clear(const std::string& name);

    // The newest contents of the entry: staged in this plan (true, also when
    // empty), else handed over in a plan whose commit has not finished (false
    // when that plan deletes it), else what the store holds.
    bool read(const std::string& name, AtomicDataStore& store, std::vector<uint8_t>& bytes);
    // The same, with stored contents that do not read told as Damaged (the
    // store's readEntry) instead of ending the process.
    AtomicDataStore::Entry readEntry(const std::string& name, AtomicDataStore& store, std::vector<uint8_t>& bytes,
                                     const char*& damage);

    uint64_t getCurrentGeneration() const { return generation; }

    // Hands the staged entries over for the commit of the current generation:
    // returns them, empties the plan and advances the generation. While the
    // returned plan is held and the store has not reported that generation as
    // passed, `read` still answers from it.
    Plan unpack();

private:
    // The entry's contents as this plan or a handed-over one has them (false
    // when deleted); nothing when neither holds it.
    std::optional<bool> readPlanned(const std::string& name, AtomicDataStore& store, std::vector<uint8_t>& bytes);

    struct HandedOver {
        uint64_t generation;
        std::weak_ptr<const Files> files;
    };

    Files staged;
    uint64_t generation = 1;
    // Plans handed over and perhaps not yet committed, oldest first.
    std::deque<HandedOver> handedOver;
};
