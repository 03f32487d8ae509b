#pragma once
// The world types offered at creation, by id.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "worldgen/WorldType.h"

class WorldTypeRegistry {
public:
    void registerAllWorldTypes();
    // Destroys every registered type.
    void shutdown();

    // The type registered under the id, or null.
    WorldType* getByID(const std::string& id) const;
    size_t getWorldTypeCount() const { return types.size(); }
    // The registered ids in the order they were first registered.
    const std::vector<std::string>& getIDs() const { return ids; }

    // Creates a type and files it under the id, replacing one filed there before.
    template <typename T, typename... Args>
    T& registerWorldType(const std::string& id, Args&&... args) {
        auto type = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *type;
        if (!types.count(id)) ids.push_back(id);
        types[id] = std::move(type);
        return result;
    }

private:
    std::unordered_map<std::string, std::unique_ptr<WorldType>> types;
    std::vector<std::string> ids;
};

extern WorldTypeRegistry worldTypeRegistry;
