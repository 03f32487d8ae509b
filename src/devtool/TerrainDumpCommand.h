#pragma once
#include <cstdint>

#include "core/RGBABytes.h"
#include "devtool/DevCommand.h"

// terraindump: the terrain heights a survival world's seed gives over 16384 ×
// 4096 columns from (0, 0), as an image coloured by height class, with the
// share of each class and the lowest and highest height in the log.
class TerrainDumpCommand : public DevCommand {
public:
    static constexpr int numHeightClasses = 9;
    static constexpr uint32_t width = 16384, height = 4096;

    struct HeightClass {
        RGBABytes colour;
        const char* line; // statistic line, "$+" for the percentage
    };
    static const HeightClass heightClasses[numHeightClasses];
    // Water below 0, flat 0 to 4, then one class per hundred up to 599, and
    // 600 and above.
    static int classOf(int32_t terrainHeight);

    int execute(const std::vector<std::string>& args) override;
};
