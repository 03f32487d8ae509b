#pragma once
// Helpers shared by the tests.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/BuildPaths.h"

namespace testutil {

// The variable naming the folder in which every TempDir of a test process and of the death-test children
// it starts is made (see main.cpp); without it, the system's folder for temporary files.
inline constexpr const char* tempRootVariable = "KELMORVANE_TEST_TMPDIR";

// A fresh empty folder for one test, removed again when the object ends.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return dir; }
    std::string file(const std::string& name) const { return (dir / name).string(); }

private:
    std::filesystem::path dir;
};

// Sets an environment variable (or removes it for nullptr) for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name;
    std::string previous;
    bool hadValue = false;
};

// Changes the working folder for the lifetime of the object.
class ScopedCwd {
public:
    explicit ScopedCwd(const std::filesystem::path& dir);
    ~ScopedCwd();

private:
    std::filesystem::path previous;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& contents);

struct ProcessResult {
    int exitCode = -1; // -1 when killed by a signal
    int signal = 0;
    // Still running at the deadline, and killed then (signal SIGKILL).
    bool timedOut = false;
    // Killed (SIGKILL) once its output held the awaited text (runProgramUntilOutput).
    bool stoppedAtText = false;
    std::string out;
    std::string err;
};
// How long a program run by a test may take before it is killed as hung.
inline constexpr int programSeconds = 240;
// Runs an executable (a name in the build's bin folder, or an absolute path) in the given working folder,
// for at most `seconds`.
ProcessResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                         int seconds = programSeconds);
// The same for a program that runs on for long: it is ended (SIGKILL) as soon as its standard output holds
// `text`, or at the deadline.
ProcessResult runProgramUntilOutput(const std::string& exe, const std::vector<std::string>& args,
                                    const std::string& cwd, const std::string& text, int seconds = programSeconds);
// The same with `input` as its standard input.
ProcessResult runProgramWithInput(const std::string& exe, const std::vector<std::string>& args,
                                  const std::string& cwd, const std::string& input, int seconds = programSeconds);
std::string binPath(const std::string& exe);
// binPath of a program that is there; one that is not built stops the test
// (an exception naming it) instead of leaving it waiting for the program's
// output until its deadline.
std::string builtProgram(const std::string& exe);

// The threads this process runs now (0 when the system does not say).
size_t threadCount();

// Runs `body` in a death test with the log opened on a file of its own and
// returns what the log holds afterwards (the "[CRASH]" line last). The file
// is named after the running test: a death test's child started afresh runs
// the test again, so the name must not depend on anything random. The child
// is a fork when no other thread runs (ForkingDeathTests).
std::string crashLogOf(const std::function<void()>& body);
// The same for a body that must end with exit code 1, as a refused input
// ends the process (stopOnBadInput): what the log holds afterwards.
std::string stopLogOf(const std::function<void()>& body);

} // namespace testutil
