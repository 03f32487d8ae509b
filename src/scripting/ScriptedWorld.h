#pragma once
// A headless local world built by Lua scripts: builder agents, each a script
// "<folder>/agents/<name>.lua" with an engine of its own, a block position
// and a facing. A script moves its agent, places blocks relative to it
// (waiting until the chunks around the target are loaded) and starts further
// agents. The owner steps the world until every agent is done. There are no
// players, no network and no drawing.
//
// Agent scripts are outside code: their engines are confined, each holds at
// most agentMemoryCap bytes, agent scripts are read only from the agents
// folder, and the number of agents is bounded.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "World/LocalWorld.h"
#include "core/Side.h"
#include "items/IWorldActor.h"
#include "scripting/ScriptEngine.h"

class MultiBlock;

class ScriptedWorld : public LocalWorld {
public:
    using Parameters = std::unordered_map<std::string, std::string>;

    // Agents running at once; spawning past it ends the spawning script.
    static constexpr size_t maxLiveAgents = 256;
    // Agents one world may start in all.
    static constexpr size_t maxSpawnedAgents = 100'000;
    // The memory cap of each agent's engine.
    static constexpr size_t agentMemoryCap = size_t(16) << 20;
    // Parameters handed to a new agent: entries, and bytes of their texts.
    static constexpr size_t maxParameterEntries = 1024;
    static constexpr size_t maxParameterBytes = size_t(64) << 10;

    // An agent places blocks as a player does: the block is asked whether
    // it can be placed (resting on the cell below, the agent facing its
    // way) and sets the meta; a refusal ends the script.
    class Agent final : public IWorldActor {
    public:
        Agent(ScriptedWorld& world, const std::string& scriptPath, const Position& position, Side facing,
              const Parameters& parameters);
        // One turn: true while the script waits in a suspending call.
        bool update();
        // False when the script could not be loaded.
        bool isOK() const { return ok; }
        const Position& getPosition() const { return position; }
        Side getFacing() const { return facing; }

        Side getSideFacing2D() const override { return facing; }
        bool isUsingItemDirectly() const override { return false; }
        void achieve(const std::string&, int) override {}

    private:
        ScriptEngine::Async<void> placeBlock(int dx, int dy, int dz, const std::string& name);
        // Whether the controller's structure at the target is not complete in
        // any orientation while a chunk it needs is still loading.
        bool structureLoading(const MultiBlock& controller, const Position& target);
        void spawnAgent(const std::string& name, int dx, int dy, int dz, const Parameters& parameters);

        ScriptedWorld& world;
        Position position;
        Side facing;
        ScriptEngine engine;
        bool ok = true;
    };

    // Opens the world file and starts the first agent facing North; a world
    // that cannot be opened shows it in getFatalError and starts none.
    ScriptedWorld(const std::string& path, const std::string& scriptFolder, const std::string& firstAgent,
                  const Position& start);
    ~ScriptedWorld() override;

    // True when no agent is left or the world has a fatal error.
    bool isDone() const { return agents.empty() || !fatalError.empty(); }
    // The world's step, then one turn of every agent in the order they were
    // started; agents started during it take their first turn in it.
    void update() override;
    size_t getNumAgents() const { return agents.size(); }

    // The world itself takes no part in these.
    void fastUpdate() override {}
    void onBlockGridUpdated(const Position&, int, uint8_t) override {}
    void sendMessageToEntity(uint64_t id, const void* data, uint64_t size) override {
        deliverEntityMessage(id, data, size);
    }

private:
    void spawnAgent(const std::string& name, const Position& position, Side facing, const Parameters& parameters);
    // The script path of an agent, or empty when the name leads outside the
    // agents folder.
    std::string agentScriptPath(const std::string& name) const;

    std::string scriptFolder;
    std::vector<std::unique_ptr<Agent>> agents;
    size_t spawnedAgents = 0;
};
