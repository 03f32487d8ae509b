#pragma once
// The development screen that lays out the achievement graph: the graph with
// draggable editor nodes, a depth limit for the drawn edges, a title that
// marks unsaved changes, and buttons that save the layout to the output file
// (as the header the layout is compiled from) and quit.
#include <string>

#include "ingame/AchievementGraphView.h"
#include "screens/WidgetDisplay.h"

class AchievementGraphEditorDisplay : public WidgetDisplay {
public:
    explicit AchievementGraphEditorDisplay(const std::string& outputFile);
    ~AchievementGraphEditorDisplay() override;

    const std::string& getOutputFile() const { return outputFile; }

private:
    // Logs where the layout went, or that it did not.
    void save();

    std::string outputFile;
    AchievementGraphView::Settings settings;
};
