#pragma once
// Turns plant matter into compost.
#include <list>
#include <string>

#include "machines/Machine.h"
#include "serial/SerialRecord.h"

class MCompostBin : public Machine {
public:
    // One food decomposing since the world time it went in.
    struct CompostCell {
        std::string itemName;
        uint64_t startTime = 0;
        SERIAL_FIELDS(itemName, startTime)
    };

    MCompostBin(LocalWorld& world, const Position& position);
    ~MCompostBin() override;

    void serializeState(std::vector<uint8_t>& out) override;
    void deserializeState(const uint8_t* data, size_t length) override;

private:
    // In the order they went in.
    std::list<CompostCell> cells;
};
