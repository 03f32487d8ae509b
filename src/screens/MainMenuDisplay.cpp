#include "screens/MainMenuDisplay.h"

#include "core/Log.h"
#include "render/GraphicsContext.h"

void MainMenuDisplay::draw(GraphicsContext& context) {
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();
}

void MainMenuDisplay::onQuit() {
    Log::info("Selected 'quit' from main menu!");
    endGame();
}
