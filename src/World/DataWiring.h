/*
 * Binds the shared wiring template to DataLink, so that its getLink serves data links; the class
 * itself adds the block test, the component name and the dump directory.
 */
#pragma once
// The wiring of data cables; its cells are "main:dataCable".
#include <cstdint>
#include <memory>
#include <string>

#include "World/DataLink.h"
#include "World/LinkedWiring.h"

class DataWiring : public LinkedWiring<DataLink> {
public:
    static const char* const compName;
    static uint64_t compIndex;

    DataWiring() = default;
    DataWiring(const uint8_t* data, size_t length);
    ~DataWiring() override;

    bool isWalkableBlock(LocalWorld& world, int blockId) override;
    std::string getDumpDirName() override;
};
