/*
 * Carries a session from process start to exit. The entry point stores the arguments, opens the
 * log, reads the environment switches and runs the ordered init steps, then hands over to the
 * derived class's run and finally undoes the registries. Init and shutdown are plain tables of
 * named functions, so a caller can skip steps by name or inspect the order. One flag, shared by
 * the explicit shutdown and the exit handler, makes sure that the shutdown steps run once for an
 * initialisation, whichever of the two comes first.
 */
#include "core/KelmorvaneSession.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "World/WorldComponentRegistry.h"
#include "blocks/BlockRegistry.h"
#include "content/ChemicalReactionRegistry.h"
#include "content/FluidRegistry.h"
#include "content/FuelRuleRegistry.h"
#include "content/ItemRecipeRegistry.h"
#include "content/MaceratorRuleRegistry.h"
#include "content/SmeltingRuleRegistry.h"
#include "controllers/ControllerRegistry.h"
#include "core/AssetManager.h"
#include "core/Async.h"
#include "core/ClientServices.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/Version.h"
#include "entities/EntityRegistry.h"
#include "items/ItemRegistry.h"
#include "platform/Process.h"
#include "progression/AchievementGraph.h"
#include "progression/MilestoneRegistry.h"
#include "progression/PlayerTriggerRegistry.h"
#include "storage/WorldMigrator.h"
#include "worldgen/WorldTypeRegistry.h"

std::unique_ptr<KelmorvaneSession> kelmorvane;
EnvVars envVars;

// The order matters: assets and settings come first, and content is registered before the rules
// and recipes that refer to it. A new step belongs after everything it uses. The table is built on
// the first call, so it does not depend on the order in which static objects are initialised.
const std::vector<SessionStep>& sessionInitSteps() {
    static const std::vector<SessionStep> steps = {
        {"AssetManager::init", [] { assets.init(); }},
        {"Settings::init", [] { settings.init(); }},
        {"initAsync", [] { initAsync(); }},
        {"FluidRegistry::registerAllFluids", [] { fluidRegistry.registerAllFluids(); }},
        {"BlockRegistry::registerAllBlocks", [] { blockRegistry.registerAllBlocks(); }},
        {"ItemRegistry::registerAllItems", [] { itemRegistry.registerAllItems(); }},
        {"EntityRegistry::registerAllEntities", [] { entityRegistry.registerAllEntities(); }},
        {"ControllerRegistry::registerAllControllers", [] { controllerRegistry.registerAllControllers(); }},
        {"ItemRecipeRegistry::registerAllRecipes", [] { itemRecipeRegistry.registerAllRecipes(); }},
        {"FuelRuleRegistry::registerAllRules", [] { fuelRuleRegistry.registerAllRules(); }},
        {"SmeltingRuleRegistry::registerAllRules", [] { smeltingRuleRegistry.registerAllRules(); }},
        {"ChemicalReactionRegistry::init", [] { chemicalReactionRegistry.init(); }},
        {"MaceratorRuleRegistry::registerAllRules", [] { maceratorRuleRegistry.registerAllRules(); }},
        {"WorldTypeRegistry::registerAllWorldTypes", [] { worldTypeRegistry.registerAllWorldTypes(); }},
        {"WorldComponentRegistry::registerAllComponents", [] { worldComponentRegistry.registerAllComponents(); }},
        {"MilestoneRegistry::registerAllMilestones", [] { milestoneRegistry.registerAllMilestones(); }},
        {"PlayerTriggerRegistry::registerAllTriggers", [] { playerTriggerRegistry.registerAllTriggers(); }},
        // The usage help and the encyclopedia belong to the client; the server and the developer tool have none.
        {"ProcessUsageProvider::init", [] { if (clientServices.initProcessUsage) clientServices.initProcessUsage(); }},
        {"ItemUsageRegistry::init", [] { if (clientServices.initItemUsage) clientServices.initItemUsage(); }},
        {"Encyclopedia::init", [] { if (clientServices.initEncyclopedia) clientServices.initEncyclopedia(); }},
        {"WorldMigrator::initMigrations", [] { WorldMigrator::initMigrations(); }},
        {"AchievementGraph::init", [] { AchievementGraph::init(); }},
    };
    return steps;
}

// The exact reverse of the registration order from fluids to world components, so a registry goes
// before the ones registered ahead of it. Steps such as settings, milestones and triggers have no
// counterpart here. A registry added to the init steps with something to release needs its entry
// at the mirrored place.
const std::vector<SessionStep>& sessionShutdownSteps() {
    static const std::vector<SessionStep> steps = {
        {"WorldComponentRegistry::shutdown", [] { worldComponentRegistry.shutdown(); }},
        {"WorldTypeRegistry::shutdown", [] { worldTypeRegistry.shutdown(); }},
        {"MaceratorRuleRegistry::shutdown", [] { maceratorRuleRegistry.shutdown(); }},
        {"ChemicalReactionRegistry::shutdown", [] { chemicalReactionRegistry.shutdown(); }},
        {"SmeltingRuleRegistry::shutdown", [] { smeltingRuleRegistry.shutdown(); }},
        {"FuelRuleRegistry::shutdown", [] { fuelRuleRegistry.shutdown(); }},
        {"ItemRecipeRegistry::shutdown", [] { itemRecipeRegistry.shutdown(); }},
        {"ControllerRegistry::shutdown", [] { controllerRegistry.shutdown(); }},
        {"EntityRegistry::shutdown", [] { entityRegistry.shutdown(); }},
        {"ItemRegistry::shutdown", [] { itemRegistry.shutdown(); }},
        {"BlockRegistry::shutdown", [] { blockRegistry.shutdown(); }},
        {"FluidRegistry::shutdown", [] { fluidRegistry.shutdown(); }},
    };
    return steps;
}

namespace {
bool sessionInitialised = false;
} // namespace

void initSession(bool (*skip)(const char* stepName)) {
    // The list exists before the exit handler is installed, so that it is
    // destroyed after the handler has run.
    sessionShutdownSteps();
    // A static local, so the handler is installed once however often the session is initialised.
    static const bool shutdownAtExit = std::atexit(shutdownSession) == 0;
    if (!shutdownAtExit) crash("Failed to install the session's shutdown at exit");
    // Set before the first step, so a std::exit in the middle of initialisation still runs the
    // shutdown steps, including those of registries not reached yet.
    sessionInitialised = true;
    for (const SessionStep& step : sessionInitSteps())
        if (!skip || !skip(step.name)) step.call();
}

void shutdownSession() {
    if (!sessionInitialised) return;
    // Cleared before the steps run, so the exit handler finds nothing left to do after an explicit
    // shutdown.
    sessionInitialised = false;
    for (const SessionStep& step : sessionShutdownSteps()) step.call();
}

// The log opens before the steps that may need to report something, under a name taken from the
// session type, such as kelmorvane-client.log.
int KelmorvaneSession::start(int argc, char** argv) {
    startTime = std::chrono::duration_cast<std::chrono::nanoseconds>(
                    std::chrono::steady_clock::now().time_since_epoch())
                    .count();
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
    Log::init(formatString("kelmorvane-$+.log", getSessionTypeName()));
    Log::info(formatString("Build version: $+", Version::ofThisBuild));
    platform::installSignalHandlers();

    // Only the presence of the variable counts, so a value of 0 switches it on too. The switches
    // are read before initSession, which lets the init steps see them. If the folder cannot be
    // created, the dump stays off and the session goes on.
    if (std::getenv("KELMORVANE_DUMP_TERRAIN_NOISE")) {
        std::error_code error;
        std::filesystem::create_directories("dumps", error);
        if (error) Log::error(formatString("Could not create the folder \"dumps\": $+", error.message()));
        else envVars.dumpTerrainNoise = true;
    }
    if (std::getenv("KELMORVANE_DEV")) envVars.devMode = true;

    initSession();

    // Sockets are ready before run, where client and server begin; a failure ends the process
    // here.
    if (int result = platform::startSocketLibrary(); result != 0)
        crash(formatString("Failed to initialize WinSock: error $+", result));

    int result = run();

    // Shuts down here rather than leaving it to the exit handler, so that whatever the steps log
    // is included in the flush that follows.
    shutdownSession();
    Log::flush();
    return result;
}
