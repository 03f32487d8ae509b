#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <regex>

#include "core/KelmorvaneSession.h"
#include "core/Settings.h"
#include "support/TestUtil.h"

namespace {

std::vector<std::string> namesOf(const std::vector<SessionStep>& steps) {
    std::vector<std::string> names;
    for (const auto& s : steps) names.push_back(s.name);
    return names;
}

TEST(KelmorvaneSessionTest, InitialisationOrderAndReverseShutdown) {
    const std::vector<std::string> init = namesOf(sessionInitSteps());
    const std::vector<std::string> expected = {
        "AssetManager::init",
        "Settings::init",
        "initAsync",
        "FluidRegistry::registerAllFluids",
        "BlockRegistry::registerAllBlocks",
        "ItemRegistry::registerAllItems",
        "EntityRegistry::registerAllEntities",
        "ControllerRegistry::registerAllControllers",
        "ItemRecipeRegistry::registerAllRecipes",
        "FuelRuleRegistry::registerAllRules",
        "SmeltingRuleRegistry::registerAllRules",
        "ChemicalReactionRegistry::init",
        "MaceratorRuleRegistry::registerAllRules",
        "WorldTypeRegistry::registerAllWorldTypes",
        "WorldComponentRegistry::registerAllComponents",
        "MilestoneRegistry::registerAllMilestones",
        "PlayerTriggerRegistry::registerAllTriggers",
        "ProcessUsageProvider::init",
        "ItemUsageRegistry::init",
        "Encyclopedia::init",
        "WorldMigrator::initMigrations",
        "AchievementGraph::init",
    };
    EXPECT_EQ(init, expected);

    // Shutdown is exactly the reverse of the registries from the fluids to the world components.
    std::vector<std::string> reversed;
    for (int i = 14; i >= 3; --i) {
        std::string name = init[i];
        reversed.push_back(name.substr(0, name.find("::")) + "::shutdown");
    }
    EXPECT_EQ(namesOf(sessionShutdownSteps()), reversed);
}

class RecordingSession : public KelmorvaneSession {
public:
    int result = 0;
    std::string typeSeenBySettings;
    int run() override {
        typeSeenBySettings = settings.sessionType;
        return result;
    }
    std::string getSessionTypeName() override { return "devtool"; }
};

TEST(KelmorvaneSessionTest, StartReturnsRunsResultAfterLoggingTheVersion) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    setenv("KELMORVANE_DEV", "0", 1); // only presence counts
    unsetenv("KELMORVANE_DUMP_TERRAIN_NOISE");
    auto session = std::make_unique<RecordingSession>();
    RecordingSession* raw = session.get();
    raw->result = 42;
    kelmorvane = std::move(session);
    char arg0[] = "/path/to/tool", arg1[] = "x y";
    char* argv[] = {arg0, arg1, nullptr};
    EXPECT_EQ(kelmorvane->start(2, argv), 42);
    EXPECT_EQ(raw->args, (std::vector<std::string>{"/path/to/tool", "x y"}));
    EXPECT_GT(raw->startTime, 0);
    EXPECT_EQ(raw->typeSeenBySettings, "devtool");
    EXPECT_TRUE(envVars.devMode);
    EXPECT_FALSE(envVars.dumpTerrainNoise);
    EXPECT_FALSE(std::filesystem::exists("dumps"));
    std::string log = testutil::readFile("kelmorvane-devtool.log");
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(^\[Kelmorvane\] \[[0-9: -]{19}\] \[INFO\] Build version: 0\.0\.35\n)")))
        << log;
    EXPECT_TRUE(std::filesystem::exists("kelmorvane-devtool.conf"));
    kelmorvane.reset();
    unsetenv("KELMORVANE_DEV");
    envVars = EnvVars{};
}

// A command that is interrupted: SIGINT or SIGTERM arrives while it runs.
class InterruptedSession : public KelmorvaneSession {
public:
    explicit InterruptedSession(int signal) : signal(signal) {}
    int run() override {
        raise(signal);
        return 0;
    }
    std::string getSessionTypeName() override { return "devtool"; }

private:
    int signal;
};

void startInterrupted(int signal) {
    kelmorvane = std::make_unique<InterruptedSession>(signal);
    char arg0[] = "kelmorvane-devtool";
    char* argv[] = {arg0, nullptr};
    kelmorvane->start(1, argv);
}

// Ctrl+C, `kill` or `timeout` end a session that runs no loop at once (the
// client's and the server's loops take the signals over while they run).
TEST(KelmorvaneSessionTest, InterruptEndsASessionWithoutLoop) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        EXPECT_EXIT(
            {
                startInterrupted(signal);
                _exit(0);
            },
            ::testing::KilledBySignal(signal), "");
    }
}

// A program that sets the session up and ends without its shutdown (a
// benchmark's return from main, std::exit) takes the registries down in
// order all the same: the rules and recipes hold stacks of the item kinds,
// and static registries of different sources go in the order of the link.
TEST(KelmorvaneSessionTest, AnEndWithoutTheShutdownTakesTheRegistriesDownInOrder) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    EXPECT_EXIT(
        {
            initSession([](const char* step) { return std::string(step) == "Settings::init"; });
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
