/*
 * Looks a name up newest first: in the staged map, then in handed-over plans from the back of the
 * deque, then in the store. Handing over moves the staged map into a shared plan and keeps only a
 * weak pointer with its generation. No lock guards these members, so calls on one planner must not
 * overlap.
 */
#include "storage/DataUpdatePlanner.h"

#include "storage/AtomicDataStore.h"

std::vector<uint8_t>& DataUpdatePlanner::newFile(const std::string& name) {
    // Staging other names leaves this reference valid, but it must be filled before unpack moves
    // the buffer into the plan.
    std::vector<uint8_t>& buffer = staged[name];
    buffer.clear();
    return buffer;
}

void DataUpdatePlanner::clear(const std::string& name) { staged[name].clear(); }

bool DataUpdatePlanner::read(const std::string& name, AtomicDataStore& store, std::vector<uint8_t>& bytes) {
    if (std::optional<bool> planned = readPlanned(name, store, bytes)) return *planned;
    return store.read(name, bytes);
}

AtomicDataStore::Entry DataUpdatePlanner::readEntry(const std::string& name, AtomicDataStore& store,
                                                    std::vector<uint8_t>& bytes, const char*& damage) {
    damage = nullptr;
    if (std::optional<bool> planned = readPlanned(name, store, bytes))
        return *planned ? AtomicDataStore::Entry::Found : AtomicDataStore::Entry::Absent;
    return store.readEntry(name, bytes, damage);
}

std::optional<bool> DataUpdatePlanner::readPlanned(const std::string& name, AtomicDataStore& store,
                                                   std::vector<uint8_t>& bytes) {
    if (auto found = staged.find(name); found != staged.end()) {
        bytes = found->second;
        return true;
    }
    // Once a plan's commit has finished the store holds its contents (or
    // newer ones); a plan no longer held was committed or given up.
    std::erase_if(handedOver, [&](const HandedOver& plan) {
        return plan.files.expired() || store.hasGenerationPassed(plan.generation);
    });
    // If generations 5 and 6 both hold the name, 6 answers.
    for (auto plan = handedOver.rbegin(); plan != handedOver.rend(); ++plan) {
        // Let go of just now: committed, and so were all older plans.
        Plan files = plan->files.lock();
        if (!files) break;
        if (auto found = files->find(name); found != files->end()) {
            bytes = found->second;
            // Returning false, not nullopt, keeps a pending deletion from falling through to the
            // store's old contents.
            return !bytes.empty();
        }
    }
    return std::nullopt;
}

DataUpdatePlanner::Plan DataUpdatePlanner::unpack() {
    std::erase_if(handedOver, [](const HandedOver& plan) { return plan.files.expired(); });
    auto files = std::make_shared<const Files>(std::move(staged));
    staged.clear();
    // An empty plan is not recorded, yet it still uses up a generation number.
    if (!files->empty()) handedOver.push_back({generation, files});
    ++generation;
    return files;
}
