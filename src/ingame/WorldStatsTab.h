#pragma once
// The statistics of the shown world as a table of captions and values. The
// worlds belong to the core library, which makes no widgets: the values are
// made here from what every world reports (its total time).
#include "gui/CompoundWidget.h"

class World;

class WorldStatsTab : public CompoundWidget {
public:
    explicit WorldStatsTab(World* world);
};
