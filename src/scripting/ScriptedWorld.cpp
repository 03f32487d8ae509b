/*
 * Runs builder agents, whose Lua scripts move a position and place blocks in a local world that
 * loads its chunks over time. The world's update steps the base world, then walks the agent list
 * and resumes one coroutine per turn, dropping agents whose script has ended. Bound functions run
 * inside that resume and work on the agent's position and facing or on the world; place_block
 * alone can suspend the script, and it is then tried again on the next turn. An agent whose script
 * did not load sets fatalError, which stops the walk and later ones, while a script failing at run
 * time is logged and costs only its own agent.
 */
#include "scripting/ScriptedWorld.h"

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "World/Chunk.h"
#include "World/ChunkHandle.h"
#include "blocks/Block.h"
#include "blocks/kinds/MultiBlock.h"
#include "core/Log.h"

namespace {
namespace scriptedworld {

std::string positionText(const World::Position& p) {
    return formatString("($+, $+, $+)", static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z));
}

// The path with "." and ".." resolved and symbolic links followed as far as
// it exists.
std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    // The error_code overloads report failures without throwing; when resolving fails, the path is
    // only tidied as text and symbolic links stay unfollowed.
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    return error ? path.lexically_normal() : resolved;
}

} // namespace scriptedworld
} // namespace

ScriptedWorld::ScriptedWorld(const std::string& path, const std::string& scriptFolder, const std::string& firstAgent,
                             const Position& start)
    : LocalWorld(path), scriptFolder(scriptFolder) {
    if (fatalError.empty()) spawnAgent(firstAgent, start, Side::North, {});
}

ScriptedWorld::~ScriptedWorld() {
    // Each agent's engine goes before the world it works on.
    while (!agents.empty()) agents.pop_back();
}

// Compares resolved paths, so a symbolic link leading out is refused as well as a written "..".
// The name "../x" resolves to x.lua beside the agents folder, its relative form starts with ".."
// and the result is empty; "sub/x" stays inside and passes. A NUL in the name is refused because C
// file functions would stop reading the path there. The path returned is the unresolved one.
std::string ScriptedWorld::agentScriptPath(const std::string& name) const {
    using namespace scriptedworld;
    std::string path = formatString("$+/agents/$+.lua", scriptFolder, name);
    std::filesystem::path folder = resolvedPath(std::filesystem::path(scriptFolder) / "agents");
    std::filesystem::path script = resolvedPath(path);
    std::filesystem::path inside = script.lexically_relative(folder);
    if (name.empty() || name.find('\0') != std::string::npos || inside.empty() || *inside.begin() == "..")
        return "";
    return path;
}

void ScriptedWorld::spawnAgent(const std::string& name, const Position& position, Side facing,
                               const Parameters& parameters) {
    using namespace scriptedworld;
    Log::info(formatString("Spawned agent $+ at $+", name, positionText(position)));
    // Counts every start, also one whose script is then refused, and never goes down;
    // Agent::spawnAgent compares it with maxSpawnedAgents.
    ++spawnedAgents;
    std::string path = agentScriptPath(name);
    if (path.empty()) {
        Log::error(formatString("Failed to load agent script '$+': agent scripts stay inside the agents folder",
                                formatString("$+/agents/$+.lua", scriptFolder, name)));
    }
    // An agent with an empty path is appended too: its first update returns false with isOK false,
    // which turns the failure into the world's fatal error. This may run inside another agent's
    // turn and reallocate the vector; the agents themselves stay where they are, because the
    // vector holds only pointers to them.
    agents.push_back(std::make_unique<Agent>(*this, path, position, facing, parameters));
}

void ScriptedWorld::update() {
    LocalWorld::update();
    if (!fatalError.empty()) return;
    // By index: agents spawned during the walk are appended and reached in it.
    for (size_t k = 0; k < agents.size();) {
        Agent& agent = *agents[k];
        if (agent.update()) {
            ++k;
            continue;
        }
        if (!agent.isOK()) {
            fatalError = "A script agent has encountered an error.";
            return;
        }
        // The next agent slides into index k, so k stays. With A, B, C and B ending at k = 1, C
        // moves to 1 and still gets its turn.
        agents.erase(agents.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// Agents ---------------------------------------------------------------------

ScriptedWorld::Agent::Agent(ScriptedWorld& world, const std::string& scriptPath, const Position& position,
                            Side facing, const Parameters& parameters)
    : world(world), position(position), facing(facing) {
    engine.confine();
    engine.setMemoryCap(agentMemoryCap);
    engine.addFunc("place_block", std::function<ScriptEngine::Async<void>(int, int, int, std::string)>(
                                      [this](int dx, int dy, int dz, const std::string& name) {
                                          return placeBlock(dx, dy, dz, name);
                                      }));
    engine.addFunc("move_by", std::function<void(int, int, int)>([this](int dx, int dy, int dz) {
                       // The constructor's parameters position and facing hide the members of the
                       // same name, so the lambdas must reach the members through this.
                       this->position += Position(dx, dy, dz);
                   }));
    engine.addFunc("move_forward", std::function<void(int)>([this](int n) {
                       this->position += this->facing.out() * cint<int>(n);
                   }));
    // Quarter turns taken modulo 4 first, so that negating them cannot overflow.
    engine.addFunc("turn_left", std::function<void(int)>([this](int n) {
                       // The remainder keeps the sign of n: 7 gives 3 and so a rotation by -3,
                       // while -5 gives -1 and so a rotation by 1.
                       this->facing = this->facing.rotate(Side::Top, -(n % 4));
                   }));
    engine.addFunc("turn_right", std::function<void(int)>([this](int n) {
                       this->facing = this->facing.rotate(Side::Top, n % 4);
                   }));
    engine.addFunc("spawn_agent", std::function<void(std::string, int, int, int, Parameters)>(
                                      [this](const std::string& name, int dx, int dy, int dz, const Parameters& p) {
                                          spawnAgent(name, dx, dy, dz, p);
                                      }));
    // Set before the script first runs, so its top-level code can already read the table;
    // setGlobal pops what push left.
    engine.push(parameters);
    engine.setGlobal("agent_params");
    if (scriptPath.empty()) {
        ok = false;
        return;
    }
    if (!engine.loadFromFile(scriptPath)) {
        std::string message = engine.pop<std::string>();
        Log::error(formatString("Failed to load agent script '$+': $+", scriptPath, message));
        ok = false;
    }
}

// False means the agent is finished, for whatever reason; the caller tells a failed load from an
// ended script by isOK. A failed resume leaves its message on the stack, which pop takes for the
// log.
bool ScriptedWorld::Agent::update() {
    if (!ok) return false;
    ScriptEngine::Async<bool> result = engine.resume();
    if (result.hasYielded()) return true;
    if (!result.get()) Log::error(formatString("Agent script error: $+", engine.pop<std::string>()));
    return false;
}

// Runs again from the top with the same arguments after each yield, so it must change nothing in
// the world before yielding. The target stays the same meanwhile, since only the agent's own
// waiting script moves it.
ScriptEngine::Async<void> ScriptedWorld::Agent::placeBlock(int dx, int dy, int dz, const std::string& name) {
    using namespace scriptedworld;
    const Position target = position + Position(dx, dy, dz);
    // Every chunk that the target or one of its 26 neighbours lies in, z
    // outermost and x innermost, each requested even after one was found not
    // ready, so that all of them start loading. Neighbours in the same chunk
    // would ask for it again for nothing: along each axis the cells from -1
    // to +1 lie in one chunk or two.
    int corners[3][2];
    int counts[3];
    for (int a = 0; a < 3; ++a) {
        // Clearing the low four bits rounds down to a multiple of 16, for negative numbers too. A
        // target at 16 gives 0 and 16, two chunks; at 5 both are 0, one chunk; at 0 they are -16
        // and 0. At most 2 * 2 * 2 = 8 chunks are requested.
        corners[a][0] = static_cast<int>(target[a] - 1) & ~15;
        corners[a][1] = static_cast<int>(target[a] + 1) & ~15;
        counts[a] = corners[a][0] == corners[a][1] ? 1 : 2;
    }
    bool ready = true;
    for (int k = 0; k < counts[2]; ++k)
        for (int j = 0; j < counts[1]; ++j)
            for (int i = 0; i < counts[0]; ++i) {
                ChunkHandle handle = world.requestChunk({corners[0][i], corners[1][j], corners[2][k]});
                std::shared_ptr<Chunk> chunk = handle;
                if (!chunk || !chunk->isReady()) ready = false;
            }
    if (!ready) return ScriptEngine::Async<void>::yield();
    int id;
    try {
        id = world.getBlockId(name);
    } catch (const std::out_of_range&) {
        // A name the world's table does not hold ends the script: every
        // later block of the structure would be missing too.
        throw ScriptEngine::ScriptError(formatString("place_block: unknown block name '$+'", name));
    }
    Block& block = world.getBlockById(id);
    // A multi-block controller looks at its whole structure, which may reach
    // chunks beyond the target's neighbours: it waits for them too.
    if (auto* controller = dynamic_cast<MultiBlock*>(&block); controller && structureLoading(*controller, target))
        return ScriptEngine::Async<void>::yield();
    uint8_t meta = 0;
    // Asked only after the waits above, because a refusal ends the script instead of being tried
    // again. The block may set meta here, which setBlockAt then stores.
    if (!block.canPlace(world, *this, target, Side::Bottom, meta))
        throw ScriptEngine::ScriptError(
            formatString("place_block: '$+' cannot be placed at $+", name, positionText(target)));
    // When setBlockAt returns false the script waits, and the next resume repeats all the checks
    // before trying again.
    return world.setBlockAt(target, id, meta, true) ? ScriptEngine::Async<void>(false)
                                                    : ScriptEngine::Async<void>::yield();
}

// A complete orientation wins even over an earlier one still loading: NotLoaded at 0 and Complete
// at 2 gives false. When all four are loaded and none is complete the answer is also false, so the
// caller goes on to canPlace instead of waiting for ever.
bool ScriptedWorld::Agent::structureLoading(const MultiBlock& controller, const Position& target) {
    bool loading = false;
    for (int o = 0; o < 4; ++o) {
        MultiBlock::Structure::State state = controller.getStructure().getStateAt(world, target, o, nullptr);
        if (state == MultiBlock::Structure::Complete) return false;
        loading = loading || state == MultiBlock::Structure::NotLoaded;
    }
    return loading;
}

void ScriptedWorld::Agent::spawnAgent(const std::string& name, int dx, int dy, int dz, const Parameters& parameters) {
    // The spawning agent is still in the list during its turn and counts itself. Every limit is
    // checked before anything is created, so a refused call leaves the world unchanged.
    if (world.agents.size() >= maxLiveAgents)
        throw ScriptEngine::ScriptError(formatString("spawn_agent: more than $+ agents at once", maxLiveAgents));
    if (world.spawnedAgents >= maxSpawnedAgents)
        throw ScriptEngine::ScriptError(formatString("spawn_agent: more than $+ agents in all", maxSpawnedAgents));
    size_t bytes = 0;
    for (const auto& [key, value] : parameters) bytes += key.size() + value.size();
    if (parameters.size() > maxParameterEntries || bytes > maxParameterBytes)
        throw ScriptEngine::ScriptError(formatString("spawn_agent: parameters beyond $+ entries or $+ bytes",
                                                     maxParameterEntries, maxParameterBytes));
    // The offset runs along the world's axes, not turned by the facing; the new agent inherits the
    // facing of this one.
    world.spawnAgent(name, position + Position(dx, dy, dz), facing, parameters);
}
