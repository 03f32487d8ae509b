#include "storage/DataUpdatePlanner.h"

#include "storage/AtomicDataStore.h"

std::vector<uint8_t>& DataUpdatePlanner::newFile(const std::string& name) {
    std::vector<uint8_t>& buffer = staged[name];
    buffer.clear();
    return buffer;
}

void DataUpdatePlanner::clear(const std::string& name) { staged[name].clear(); }

bool DataUpdatePlanner::read(const std::string& name, AtomicDataStore& store, std::vector<uint8_t>& bytes) {
    if (auto found = staged.find(name); found != staged.end()) {
        bytes = found->second;
        return true;
    }
    // Commits finish in generation order: once a plan's commit has finished,
    // the store holds its contents (or newer ones).
    while (!handedOver.empty() && store.hasGenerationPassed(handedOver.front().generation))
        handedOver.pop_front();
    for (auto plan = handedOver.rbegin(); plan != handedOver.rend(); ++plan) {
        if (auto found = plan->files.find(name); found != plan->files.end()) {
            bytes = found->second;
            return !bytes.empty();
        }
    }
    return store.read(name, bytes);
}

DataUpdatePlanner::Files DataUpdatePlanner::unpack() {
    Files files = staged;
    if (!staged.empty()) handedOver.push_back({generation, std::move(staged)});
    staged.clear();
    ++generation;
    return files;
}
