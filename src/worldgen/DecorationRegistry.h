#pragma once
// The decorations of survival generation in ascending key order; the order
// decides which decoration a column's random value picks.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "worldgen/Decoration.h"

class World;

class DecorationRegistry {
public:
    // Files every decoration; block ids come from the world's table.
    void registerAllDecorations(World& world);
    // A key filed twice ends the process.
    void registerDecoration(uint64_t key, std::shared_ptr<Decoration> decoration);
    template <typename T, typename... Args>
    void registerDecoration(uint64_t key, Args&&... args) {
        registerDecoration(key, std::make_shared<T>(std::forward<Args>(args)...));
    }
    // Turns the filed decorations into the ordered list.
    void finish();

    const std::vector<std::shared_ptr<Decoration>>& getDecorations() const { return list; }
    // The reach of each decoration of the list, by the same index.
    const std::vector<Decoration::Reach>& getReaches() const { return reaches; }

private:
    std::map<uint64_t, std::shared_ptr<Decoration>> byKey;
    std::vector<std::shared_ptr<Decoration>> list;
    std::vector<Decoration::Reach> reaches;
};
