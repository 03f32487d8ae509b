#pragma once
// The development screen that lays out the achievement graph and writes it to a file.
#include <string>

#include "screens/Display.h"

class AchievementGraphEditorDisplay : public Display {
public:
    explicit AchievementGraphEditorDisplay(const std::string& outputFile);

    void draw(GraphicsContext& context) override;
    void update() override {}

    const std::string& getOutputFile() const { return outputFile; }

private:
    std::string outputFile;
};
