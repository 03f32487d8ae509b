/*
 * Loads the game's assets off the drawing thread and leaves for the main menu when the last task
 * has counted itself. The task list is fixed at construction, and its size is both the bar's full
 * scale and the count that means complete. The first draw starts the worker, and later draws read
 * the atomic counter that the tasks raise. Tasks, counter and stop flag live in one shared Loading
 * object, which the worker's closure also holds. A task that never counts itself would keep this
 * screen up for good.
 */
#include "screens/PreloaderDisplay.h"

#include <chrono>
#include <iomanip>
#include <sstream>
#include <thread>

#include "blocks/BlockRegistry.h"
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "core/KelmorvaneClient.h"
#include "core/Log.h"
#include "core/NumberFormat.h"
#include "core/Sound.h"
#include "gui/Color.h"
#include "items/ItemRegistry.h"
#include "render/Animation.h"
#include "render/BlockLoadingTasks.h"
#include "render/ContextGuiBackend.h"
#include "render/Font.h"
#include "render/GraphicsContext.h"
#include "render/GuiPainter.h"
#include "render/Material.h"
#include "render/vk/ShaderModule.h"
#include "render/world/Cubemap.h"
#include "render/world/Model.h"
#include "render/world/StarCells.h"
#include "screens/MainMenuDisplay.h"
#include "screens/WorldDisplay.h"
#include "worldgen/WorldTypeRegistry.h"

PreloaderDisplay::PreloaderDisplay() : PreloaderDisplay(makeLoadingTasks()) {}

// The tasks are in place before the worker exists and are not changed afterwards, so both threads
// can read the vector without a lock.
PreloaderDisplay::PreloaderDisplay(std::vector<Task> tasks) : m_loading(std::make_shared<Loading>()) {
    m_loading->tasks = std::move(tasks);
}

// The flag is set before the join; otherwise the join would wait for all the remaining tasks, not
// just the running one. If no frame was ever drawn there is no thread to join.
PreloaderDisplay::~PreloaderDisplay() {
    m_loading->stopped = true;
    if (m_worker.joinable()) m_worker.join();
}

// The order of the vector is the order in which the worker runs the tasks. A task added here
// enters the bar's total by itself, as the total is the vector's size.
std::vector<PreloaderDisplay::Task> PreloaderDisplay::makeLoadingTasks() {
    std::vector<Task> tasks;
    // The interface images. Each counts once its image is complete.
#define KELMORVANE_MATERIAL_TASK(n) tasks.push_back([](std::atomic<uint32_t>& progress) { Material::n.load(progress); });
    // The list macro applies the task macro to each of its entries, so a new entry in the list
    // gets its loading task without a change here.
    KELMORVANE_MATERIALS(KELMORVANE_MATERIAL_TASK)
#undef KELMORVANE_MATERIAL_TASK
    for (Animation* animation : {&Animation::logo, &Animation::pinging})
        tasks.push_back([animation](std::atomic<uint32_t>& progress) { animation->load(progress); });
    // A sound is complete once its buffer is filled, here on the worker.
#define KELMORVANE_SOUND_TASK(n)                                \
    tasks.push_back([](std::atomic<uint32_t>& progress) { \
        Sound::n.load();                                        \
        progress.fetch_add(1);                                  \
    });
    // Sound::load takes no counter, so the task adds the 1 itself, after the load has returned.
    KELMORVANE_SOUNDS(KELMORVANE_SOUND_TASK)
#undef KELMORVANE_SOUND_TASK
    // The sky: the sun map from its faces, the star noise computed on the GPU.
    tasks.push_back([](std::atomic<uint32_t>& progress) { Cubemap::sunmap.load(progress); });
    tasks.push_back([](std::atomic<uint32_t>& progress) {
        // Without a graphics context there is no program, and nothing to compute.
        if (!Vk::ShaderModule::comp_starNoise) {
            // The skipped task still counts, or the total would never be reached.
            progress.fetch_add(1);
            return;
        }
        Cubemap::starNoise.generate(glm::uvec2(1024, 1024), *Vk::ShaderModule::comp_starNoise, progress,
                                    StarCells::build());
    });
    // The global voxel sprites and their models; each counts once its model is made.
#define KELMORVANE_MODEL_TASK(n)                                \
    tasks.push_back([](std::atomic<uint32_t>& progress) { \
        VoxelSprite::n.loadFromAssets(#n);                      \
        Model::renderModel(Model::n, VoxelSprite::n, progress); \
    });
    // The entry's identifier, turned into a string by #n, is also the name passed to
    // loadFromAssets, so renaming an entry changes which asset is looked up.
    KELMORVANE_VOXEL_MODELS(KELMORVANE_MODEL_TASK)
#undef KELMORVANE_MODEL_TASK
    for (auto [font, name] : {std::pair{&Font::generic, "generic"}, std::pair{&Font::counter, "counter"}}) {
        // The pointer and the name are captured by value because the task runs long after this
        // loop has ended.
        tasks.push_back([font, name](std::atomic<uint32_t>& progress) {
            std::string error = font->load(name, progress);
            // An empty string means success. A font that fails to load ends the game with its
            // error.
            if (!error.empty()) crash(error);
        });
    }
    // The blocks' sprites, icons and map colours, the fluids, the atlas palette.
    BlockLoadingTasks::addLoadingTasks(blockRegistry, tasks);
    return tasks;
}

std::vector<std::string> PreloaderDisplay::makeSummary(double loadSeconds, uint64_t vramBytes) {
    const size_t atlasNodes = blockRegistry.getAtlasNodes().size();
    const uint64_t paletteVoxels = blockRegistry.getAtlas().getNumVoxels();
    // Pads the indented label to 25 characters so that the values line up: "  Blocks:" has 9 and
    // gets 16 spaces. The width applies to the label alone, and a longer label would push its
    // value to the right instead of being cut.
    auto line = [](const std::string& label, const auto& value) {
        std::ostringstream out;
        out << std::left << std::setw(25) << ("  " + label) << value;
        return out.str();
    };
    std::ostringstream seconds;
    seconds << loadSeconds << "s";
    return {
        "Preloading complete.",
        line("VRAM usage:", formatDataSize(vramBytes)),
        line("Load time:", seconds.str()),
        line("Blocks:", blockRegistry.getTotalBlocks()),
        line("Items:", itemRegistry.getTotalItems()),
        line("Fluids:", fluidRegistry.getFluidCount()),
        line("Construction recipes:", itemRecipeRegistry.getRuleCount()),
        line("Block atlas nodes:", atlasNodes),
        line("Voxels in palette:", paletteVoxels),
        line("Macerator rules:", maceratorRuleRegistry.getRuleCount()),
        line("Smelting rules:", smeltingRuleRegistry.getRuleCount()),
        line("Fuel rules:", fuelRuleRegistry.getRuleCount()),
        line("World types:", worldTypeRegistry.getWorldTypeCount()),
    };
}

void PreloaderDisplay::startWorker() {
    // A second start would assign to a thread that is still joinable, which terminates the
    // program.
    if (m_threadStarted) return;
    // Runs on the calling thread and is finished before the first task can start.
    WorldDisplay::initStaticObjects();
    m_threadStarted = true;
    // The game may end while loading: the worker looks for the stop before
    // each task.
    m_worker = std::thread([loading = m_loading] {
        for (const Task& task : loading->tasks) {
            if (loading->stopped) return;
            task(loading->progress);
        }
    });
}

// With a virtual size of 320 by 240 the icon is drawn at (128, 88) and the bar at (128, 178), both
// starting at the same left edge.
void PreloaderDisplay::drawProgress(GuiPainter& ctx) {
    const int width = ctx.getVirtualWidth(), height = ctx.getVirtualHeight();
    GuiPainter::color = glm::vec4(1, 1, 1, 1);
    ctx.drawMaterial(Material::internalGameIcon, width / 2 - 32, height / 2 - 32);
    GuiPainter::color = Color::progressBackground;
    ctx.drawRect(width / 2 - 32, 3 * height / 4 - 2, 64, 4);
    GuiPainter::color = Color::progressBar;
    // The fill is read once, then both drawn and remembered. The worker may raise the counter at
    // any moment, so a second read could differ from what is on the screen.
    m_drawnFill = barFill();
    ctx.drawRect(width / 2 - 32, 3 * height / 4 - 2, m_drawnFill, 4);
}

int PreloaderDisplay::barFill() const {
    const uint32_t tasks = static_cast<uint32_t>(m_loading->tasks.size());
    // The division rounds down, so the fill is 64 only when all tasks are done: 199 of 200 gives
    // 63. The last task therefore always changes the fill, and needsFrame asks for the frame that
    // hands over. An empty list counts as full, which also avoids a division by zero.
    return static_cast<int>(tasks == 0 ? 64 : m_loading->progress.load() * 64 / tasks);
}

bool PreloaderDisplay::needsFrame() const {
    // The first frame starts the worker.
    return !m_threadStarted || barFill() != m_drawnFill;
}

bool PreloaderDisplay::handOverIfComplete(uint64_t vramBytes) {
    // With no tasks the counts are equal at once, so the first draw already hands over.
    if (m_handedOver || m_loading->progress.load() != m_loading->tasks.size()) return false;
    m_handedOver = true;
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    // The start time is compared as nanoseconds of the steady clock. Without a game object the
    // time is reported as 0.
    const double loadSeconds = kelmorvane ? static_cast<double>(now - kelmorvane->startTime) / 1e9 : 0.0;
    // The log keeps every message on one line, so the summary is one message per line.
    for (const std::string& line : makeSummary(loadSeconds, vramBytes)) Log::info(line);
    // This may release the screen, so no member is touched from here on.
    Display::setCurrent<MainMenuDisplay>();
    // The cast gives null when there is no game object or it is not the client, and the call is
    // then left out. The main menu is already current, so whatever the client opens comes after
    // it.
    if (auto* client = dynamic_cast<KelmorvaneClient*>(kelmorvane.get())) client->onPreloadingFinished();
    return true;
}

void PreloaderDisplay::draw(GraphicsContext& context) {
    startWorker();
    context.clearGui(0.0f, 0.0f, 0.0f, 1.0f);
    context.beginGui();
    drawProgress(ContextGuiBackend::beginPainter(context));
    context.endGui();
    // Comes last, after the GUI pass is closed, because the hand-over can replace this screen.
    handOverIfComplete(context.getTotalVramUsage());
}
