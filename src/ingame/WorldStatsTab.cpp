/*
 * Collects pairs of caption and value widget, then turns each into a row of a scrolling list. A
 * further statistic needs only another entry in the collection.
 */
#include "ingame/WorldStatsTab.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "World/World.h"
#include "core/NumberFormat.h"
#include "gui/Builder.h"
#include "gui/Center.h"
#include "gui/Column.h"
#include "gui/Panel.h"
#include "gui/Row.h"
#include "gui/ScrollPanel.h"
#include "gui/widgets/Label.h"
#include "gui/widgets/ListView.h"

WorldStatsTab::WorldStatsTab(World* world) {
    const glm::vec4 white(1, 1, 1, 1);
    std::vector<std::pair<std::string, Widget*>> stats;
    // The builder gets a function reading the time and one making its label. The first keeps the
    // plain world pointer, so the world must still exist whenever it runs.
    stats.emplace_back("Total world time:",
                       new Builder<uint64_t>([world] { return world->getWorldTime(); },
                                             [](uint64_t time) -> Widget* { return new Label(formatTicks(time), {1, 1, 1, 1}); }));
    std::vector<Widget*> rows;
    for (auto& [caption, value] : stats)
        rows.push_back(new Row(new Label(caption, white), Layout::WithProportion<1>{}, new Panel({0, 0}, {0, 0, 0, 0}), value));
    addChildren(new ScrollPanel(100, new Column(new ListView(rows))));
}
