#pragma once
// The world component kinds, in the order of their index in every grid
// node. A kind T names itself with a static `compName` ("prefix:name") and
// takes its index in the static `compIndex`; it is constructed from its
// stored bytes (pointer and count, none for a new component). Its state is
// the store entry "<node dir>/comp_<prefix>.<name>.dat".
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "World/WorldComponent.h"

class AtomicDataStore;

class WorldComponentRegistry {
public:
    using Loader = std::function<std::unique_ptr<WorldComponent>(AtomicDataStore&, const std::string&)>;

    WorldComponentRegistry() = default;
    ~WorldComponentRegistry() { shutdown(); }
    WorldComponentRegistry(const WorldComponentRegistry&) = delete;
    WorldComponentRegistry& operator=(const WorldComponentRegistry&) = delete;

    template <typename T>
    void registerComponent() {
        size_t index = loaders.size();
        T::compIndex = index;
        std::string name = T::compName;
        names.push_back(name);
        loaders.push_back([index, name](AtomicDataStore& store, const std::string& baseDir) {
            std::string fileName = getFileName(baseDir, name);
            std::vector<uint8_t> bytes;
            readState(store, fileName, bytes);
            std::unique_ptr<WorldComponent> component = std::make_unique<T>(bytes.data(), bytes.size());
            finishLoading(*component, std::move(fileName), static_cast<int>(index), bytes.size());
            return component;
        });
    }

    // Every kind of this build, once at start-up.
    void registerAllComponents();
    // Forgets every kind.
    void shutdown();
    size_t getNumComponents() const { return loaders.size(); }

    // One component per kind, appended in index order. A stored state that
    // does not read is reported; its component starts empty.
    void loadComponents(AtomicDataStore& store, const std::string& baseDir,
                        std::vector<std::unique_ptr<WorldComponent>>& out) const;

    // "<baseDir>/comp_<prefix>.<name>.dat"; a name without ":" stands for
    // both parts.
    static std::string getFileName(const std::string& baseDir, const std::string& compName);
    // Of the store entry names, the component files of kinds this build does
    // not have, each logged as a warning. The world keeps them as they are.
    std::vector<std::string> reportUnknownComponentFiles(const std::vector<std::string>& storeNames) const;

private:
    static void readState(AtomicDataStore& store, const std::string& fileName, std::vector<uint8_t>& bytes);
    static void finishLoading(WorldComponent& component, std::string fileName, int index, size_t byteCount);

    std::vector<Loader> loaders;
    std::vector<std::string> names;
};

extern WorldComponentRegistry worldComponentRegistry;
