#include "screens/PreloaderDisplay.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "render/GraphicsContext.h"
#include "screens/MainMenuDisplay.h"

PreloaderDisplay::PreloaderDisplay() : m_loading(std::make_shared<Loading>()) {}

void PreloaderDisplay::draw(GraphicsContext& context) {
    if (!m_threadStarted) {
        m_threadStarted = true;
        std::thread([loading = m_loading] {
            for (const Task& task : loading->tasks) task(loading->progress);
        }).detach();
    }

    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    context.endGui();

    if (m_loading->progress.load() != m_loading->tasks.size()) return;

    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::steady_clock::now().time_since_epoch())
                      .count();
    double loadTime = kelmorvane ? static_cast<double>(now - kelmorvane->startTime) / 1e9 : 0.0;
    // One line per message: the log writes line breaks inside a message as escapes.
    Log::info("Preloading complete.");
    std::ostringstream line;
    line << "  Load time:             " << loadTime << "s";
    Log::info(line.str());

    Display::setCurrent<MainMenuDisplay>();
    if (auto* client = dynamic_cast<KelmorvaneClient*>(kelmorvane.get())) client->onPreloadingFinished();
}
