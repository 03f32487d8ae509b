#include "screens/AchievementGraphEditorDisplay.h"

#include "render/GraphicsContext.h"

AchievementGraphEditorDisplay::AchievementGraphEditorDisplay(const std::string& outputFile) : outputFile(outputFile) {}

void AchievementGraphEditorDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}
