/*
 * Runs a script that describes a world, writes a store holding just that world's header, then
 * opens the file as a scripted world and updates it until its agents are done. Control stays on
 * the calling thread, while closing also has to wait for jobs on the worker pool. The world
 * reports failure through its fatal error string, checked once after opening and again after the
 * shutdown steps.
 */
#include "devtool/WScriptCommand.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Async.h"
#include "core/Log.h"
#include "devtool/CommandSupport.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptedWorld.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/WorldType.h"
#include "worldgen/WorldTypeRegistry.h"
#include "worldgen/WorldTypeSettings.h"

namespace {
namespace wscriptcommand {

// What "init.lua" returns.
struct InitResults {
    // The fields stand in the order in which the script returns its values, so z, returned last,
    // is on top of the stack.
    std::string typeID;
    std::vector<std::string> typeArgs;
    std::string agent;
    int x = 0, y = 0, z = 0;
};

// Takes the six results from the top of the stack down; false when there
// are fewer or one has another type.
bool takeInitResults(ScriptEngine& engine, InitResults& out) {
    if (engine.getStackHeight() < 6) return false;
    // Index -1 is the top of the stack. Reading stops at the first wrong type and can leave the
    // result half filled, so the caller must drop it on false.
    return engine.read(out.z, -1) && engine.read(out.y, -2) && engine.read(out.x, -3) && engine.read(out.agent, -4) &&
           engine.read(out.typeArgs, -5) && engine.read(out.typeID, -6);
}

// Blocks until every worker of the pool has passed the barrier.
void waitForWorkers() {
    // The callback refers to these locals, so this function must not return before the callback
    // has finished with them.
    std::mutex lock;
    std::condition_variable passed;
    bool done = false;
    afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [&] {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
        // Notifying under the lock matters: the waiter can't wake, return and destroy the
        // condition variable until the callback releases the mutex.
        passed.notify_all();
    });
    std::unique_lock<std::mutex> guard(lock);
    // The predicate covers a callback that ran before the wait began, as well as spurious wakeups.
    passed.wait(guard, [&] { return done; });
}

} // namespace wscriptcommand
} // namespace

int WScriptCommand::execute(const std::vector<std::string>& args) {
    using namespace wscriptcommand;
    if (!devtool::hasArgumentCount(args, 4, "Syntax: wscript <filename> <script-dir>")) return 1;
    const std::string& worldPath = args[2];
    const std::string& scriptFolder = args[3];

    ScriptEngine engine;
    // Called before the first script runs, so init.lua is already subject to it.
    engine.confine();
    if (!engine.execFromFile(scriptFolder + "/init.lua")) {
        Log::error(formatString("Failed to execute init.lua: $+", engine.pop<std::string>()));
        return 1;
    }
    InitResults init;
    if (!takeInitResults(engine, init)) {
        Log::error("init.lua must return the world type id (a string), its arguments (a list of strings), the first "
                   "agent's name (a string) and its x, y and z (integers).");
        return 1;
    }

    WorldType* type = worldTypeRegistry.getByID(init.typeID);
    if (!type) {
        Log::error(formatString("Unknown world type '$+'.", init.typeID));
        return 1;
    }
    WorldIndex index = WorldIndex::create(true, WorldAvatar{0});
    auto settings = type->parseSettingsFromCmdArgs(init.typeArgs.data(), init.typeArgs.size());
    if (!settings) return 1;
    index.setSettings(init.typeID, *settings);
    {
        // The inner block ends this store's life before ScriptedWorld is given the same path.
        AtomicDataStore store;
        if (!store.create(worldPath)) {
            Log::error(store.getError());
            return 1;
        }
        std::vector<uint8_t> header;
        index.serialize(header);
        if (!devtool::commitFiles(store, {{"windex.dat", std::move(header)}}, "Creating the world")) return 1;
    }
    Log::info("World created successfully, running agents...");

    ScriptedWorld world(worldPath, scriptFolder, init.agent, {init.x, init.y, init.z});
    if (!world.getFatalError().empty()) {
        Log::error(formatString("Failed to open world: $+", world.getFatalError()));
        return 1;
    }
    while (!world.isDone()) world.update();

    Log::info("All agents done, closing world.");
    // The order counts here: closing comes first, housekeeping runs until the purge queue is
    // empty, and the pool is then drained before the sanity checks look at the world.
    world.beginClosing();
    world.close();
    while (world.getPurgeQueueSize() != 0) {
        world.housekeep();
        std::this_thread::yield();
    }
    waitForWorkers();
    world.doShutdownSanityChecks();

    // Checked again at the end so that errors raised while updating or closing also make the
    // command fail.
    if (!world.getFatalError().empty()) {
        Log::error(formatString("World encountered an error: $+", world.getFatalError()));
        return 1;
    }
    Log::info("Scripts done and world written.");
    return 0;
}
