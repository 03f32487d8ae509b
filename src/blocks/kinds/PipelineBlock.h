#pragma once
// A thin connector of one network (wire, fluid pipe, data cable). Meta bits
// 0 to 5 tell across which faces it joins what lies beyond; its look and
// collision shape are a core with one arm per joined face.
#include <memory>

#include "blocks/SpriteBlock.h"

class Machine;
class Wiring;

class PipelineBlock : public SpriteBlock {
public:
    // 64 states, one per set of joined faces.
    static std::vector<Sprite> makeSprites(const std::string& pattern, int thickness);

    bool canManuallyDig() override;
    bool isFullyOpaque() override;
    void onNeighborUpdated(LocalWorld& world, Position position, Side side) override;
    void onPlaced(LocalWorld& world, Chunk& chunk, Position position) override;
    void getCollisionBoxes(World& world, Position position, std::vector<BoundingBox<fixed>>& out) override;
    // The network hears of the cell placed or removed.
    void onRemoved(LocalWorld& world, Chunk& chunk, Position position, uint8_t oldMeta) override;

    // The kind's wiring on the chunk's grid node, or null.
    virtual Wiring* getWiringFor(Chunk& chunk) = 0;

    // Whether the connector at the position joins what lies across the face.
    virtual bool shouldConnectOnSide(World& world, Position position, Side side) = 0;

    int getThickness() const { return thickness; }

protected:
    PipelineBlock(std::string name, std::string displayName, const std::string& pattern, int thickness);

    // A casing across the face whose connector (of one of the kinds) faces back.
    static bool isCasingConnectorFacing(World& world, Position position, Side side, std::initializer_list<int> kinds);
    // The machine standing across the face (local worlds only), or null.
    static std::shared_ptr<Machine> machineAcross(World& world, Position position, Side side);

    int thickness;
};
