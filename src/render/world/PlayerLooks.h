#pragma once
// The models a client draws each player with: its skin's (none while the
// skin is empty: the built-in player model stands in) and its name tag,
// made on first use and again when the skin or the name changes. The looks
// of players not drawn in a frame are let go a frame slot's round later,
// once no frame in flight can still read them. Render thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/vec3.hpp>

class Model;
class Player;

class PlayerLooks {
public:
    struct Look {
        // Null while the skin is empty.
        std::shared_ptr<Model> skin;
        // Null for an empty name or before the font is loaded.
        std::shared_ptr<Model> nameTag;
        // Moves the tag's centre to its origin: −1/16 of its size in voxels.
        glm::vec3 nameTagOffset{0.0f};
    };

    // The player's look for this frame.
    const Look& lookOf(Player& player);
    // After a frame's entities: looks not asked for in it are retired.
    void endFrame();

    size_t size() const { return entries.size(); }

    // Frames a retired look outlives its last use.
    static constexpr uint64_t framesInFlight = 2;

private:
    struct Entry {
        Look look;
        const Player* owner = nullptr;
        uint32_t skinStamp = 0;
        std::string name;
        bool skinMade = false;
        bool tagMade = false;
        uint64_t lastFrame = 0;
    };
    void retire(Look look);

    std::unordered_map<uint64_t, Entry> entries;
    std::vector<std::pair<uint64_t, Look>> retired;
    uint64_t frame = 0;
};
