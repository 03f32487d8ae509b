#pragma once
// The session base shared by the client, the dedicated server and the
// developer tool, with the one entry point start().
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KelmorvaneSession {
public:
    KelmorvaneSession() = default;
    virtual ~KelmorvaneSession() = default;

    // Shared start-up, run(), shared shutdown; returns run's result.
    int start(int argc, char** argv);

    virtual int run() = 0;
    virtual std::string getSessionTypeName() = 0;

    std::vector<std::string> args;
    int64_t startTime = 0; // steady clock, nanoseconds
};

struct EnvVars {
    bool dumpTerrainNoise = false;
    bool devMode = false;
};

extern std::unique_ptr<KelmorvaneSession> kelmorvane;
extern EnvVars envVars;

// The registries and services initialised by start, in order, and the ones
// shut down after run, in order. Exposed so that their order can be checked.
struct SessionStep {
    const char* name;
    void (*call)();
};
const std::vector<SessionStep>& sessionInitSteps();
const std::vector<SessionStep>& sessionShutdownSteps();

// Runs the init steps in order, but those `skip` names, and has the shutdown
// steps run when the process ends (the return from main or std::exit) unless
// shutdownSession ran first. Static objects of different sources are
// destroyed in the order of the link, and the registries hold each other's
// objects (the rules and recipes hold stacks of the item kinds): the ordered
// shutdown comes before any of them goes.
void initSession(bool (*skip)(const char* stepName) = nullptr);
// Runs the shutdown steps, once after each initSession.
void shutdownSession();
