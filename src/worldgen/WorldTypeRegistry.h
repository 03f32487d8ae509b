#pragma once
// The world types offered at creation, by id.
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

#include "worldgen/WorldType.h"

class WorldTypeRegistry {
public:
    void registerAllWorldTypes();
    // Destroys every registered type.
    void shutdown();

    // The type registered under the id, or null.
    WorldType* getByID(const std::string& id) const;
    size_t getWorldTypeCount() const { return types.size(); }

    // Creates a type and files it under the id, replacing one filed there before.
    template <typename T, typename... Args>
    T& registerWorldType(const std::string& id, Args&&... args) {
        auto type = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *type;
        types[id] = std::move(type);
        return result;
    }

private:
    std::unordered_map<std::string, std::unique_ptr<WorldType>> types;
};

extern WorldTypeRegistry worldTypeRegistry;
