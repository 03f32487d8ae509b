#pragma once
// The controller block of a multi-block machine: one machine whose body is a
// fixed pattern of blocks around the controller, in one of four
// orientations (meta bits 0-1). The controller can only be placed where the
// whole pattern already stands; placing it binds every part to the
// controller's machine through per-cell anchors in the chunks and reports
// the ports set on the casing walls to the machine.
//
// Looks: four identical states per variant, state 4v + o being variant v in
// orientation o, every face "<texture base>/<variant>".
#include <cstdint>
#include <string>
#include <vector>
#include <glm/vec3.hpp>

#include "blocks/SpriteBlock.h"

class MultiBlockComponent;

class MultiBlock : public SpriteBlock {
public:
    class Structure {
    public:
        // A required block, relative to the controller: x along the right
        // vector, y along the into vector, z up.
        struct Element {
            int32_t x = 0, y = 0, z = 0;
            std::string blockId;
        };
        enum State : int {
            // A block differs or another structure's anchor is in the way.
            Incomplete = 0,
            // A chunk the structure touches is not ready.
            NotLoaded = 1,
            Complete = 2,
        };

        void add(int32_t x, int32_t y, int32_t z, std::string blockId);
        const std::vector<Element>& getElements() const { return elements; }

        // The orientation's axes; any o outside 0 to 3 ends the process.
        static glm::ivec3 getIntoVector(int o);
        static glm::ivec3 getRightVector(int o);
        // The world position of an element of a controller at the position.
        static Position elementPosition(const Position& controller, int o, const Element& element);

        // Whether the query is the position of an element of the structure
        // of a controller at the position; the controller itself is not.
        bool containsBlock(World& world, const Position& position, int o, const Position& query) const;
        // Without a component: checks the structure. With one: binds it
        // (anchors, the component's part positions, the chunk monitor's
        // watch and the ports); any failure then ends the process, since a
        // successful check came just before on the same thread.
        State getStateAt(LocalWorld& world, const Position& position, int o, MultiBlockComponent* component) const;

    private:
        std::vector<Element> elements;
    };

    // Hardness 60; the icon is the first variant's texture.
    MultiBlock(std::string id, std::string displayName, const std::vector<std::string>& variants);
    ~MultiBlock() override;

    static std::vector<Sprite> makeSprites(const std::string& textureBase, const std::vector<std::string>& variants);
    // The part of the id after its first ':' (the whole id without one).
    static std::string textureBaseOf(const std::string& id);

    bool canManuallyDig() override;
    // The first of the orientations 0 to 3 in which the structure is complete.
    bool canPlace(LocalWorld& world, IWorldActor& actor, Position position, Side side, uint8_t& meta) override;
    // Binds the structure to the machine the world has just created here and
    // keeps its chunks loaded.
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;

    const Structure& getStructure() const { return structure; }

protected:
    Structure structure;
};
