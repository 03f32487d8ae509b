/*
 * Gives tests temporary folders, scoped changes to the environment and working folder, and ways to
 * run programs and death tests. The runProgram variants share one routine that forks, sends the
 * child's output to files in a TempDir and polls until the program ends, prints an awaited text or
 * passes its deadline. The death-test helpers share another, which runs a body in a child process
 * and reads back the log it wrote.
 */
#include "support/TestUtil.h"

#include "core/Log.h"
#include "support/ForkingDeathTests.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testutil {

TempDir::TempDir() {
    std::random_device rd;
    const char* root = std::getenv(tempRootVariable);
    auto base = root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    for (;;) {
        dir = base / ("kelmorvane-test-" + std::to_string(rd()) + std::to_string(rd()));
        // False means the name was already taken, so another is drawn; other failures throw.
        if (std::filesystem::create_directory(dir)) break;
    }
}

TempDir::~TempDir() {
    // The error code form keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
}

// The old value is copied, since setenv may invalidate the pointer from getenv. `hadValue` tells a
// variable that was empty from one that was unset. Only the pointer to the name is kept, so the
// name must outlive the object.
ScopedEnv::ScopedEnv(const char* name, const char* value) : name(name) {
    const char* old = std::getenv(name);
    if (old) previous = old;
    hadValue = old != nullptr;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (hadValue) setenv(name, previous.c_str(), 1);
    else unsetenv(name);
}

ScopedCwd::ScopedCwd(const std::filesystem::path& dir) : previous(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCwd::~ScopedCwd() { std::filesystem::current_path(previous); }

// A file that cannot be opened reads as an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Built by appending: GCC 12 misreads the inlined operator+ chain here as an overflow.
std::string binPath(const std::string& exe) {
    if (exe.rfind("/", 0) == 0) return exe;
    std::string path = KELMORVANE_BIN_DIR;
    path += '/';
    path += exe;
    return path;
}

std::string builtProgram(const std::string& exe) {
    std::string path = binPath(exe);
    if (access(path.c_str(), X_OK) != 0)
        throw std::runtime_error("The program " + path + " is not built: build its target before the test.");
    return path;
}

// The program's standard input reads the file at `inPath`. A non-empty `until` ends the program (SIGKILL)
// as soon as its standard output holds that text.
static ProcessResult runProgramReadingFrom(const std::string& exe, const std::vector<std::string>& args,
                                           const std::string& cwd, const std::string& inPath, int seconds,
                                           const std::string& until = {}) {
    TempDir capture;
    std::string outPath = capture.file("out"), errPath = capture.file("err");
    std::string path = builtProgram(exe);
    // Everything the child needs is built before the fork: a child of a
    // threaded process may not allocate (another thread may hold the heap lock).
    std::vector<char*> argv;
    // The array points into `path` and `args`, which must stay unchanged until execv has run.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // The files below are opened after this change of folder, so a relative path would be
        // looked up in `cwd`. Failures leave through _exit, which runs no exit handlers and
        // flushes none of the stdio buffers copied from the parent.
        if (chdir(cwd.c_str()) != 0) _exit(127);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int in = open(inPath.c_str(), O_RDONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(path.c_str(), argv.data());
        // Reached only when execv fails, as it does not return on success.
        _exit(127);
    }
    // A program that hangs is killed at the deadline: the test fails then,
    // not when the test run's own limit ends it.
    ProcessResult result;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::uintmax_t outSizeSeen = 0;
    for (;;) {
        // WNOHANG returns 0 while the program runs. As this comes before the search for the text,
        // a program found ended here leaves `stoppedAtText` false even if it printed the text.
        pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR)) break;
        if (!until.empty()) {
            // Read again only when the output grew.
            std::error_code error;
            const std::uintmax_t size = std::filesystem::file_size(outPath, error);
            // The file may not exist until the child has opened it; the error is then passed over
            // and the next round tries again.
            if (!error && size != outSizeSeen) {
                outSizeSeen = size;
                if (readFile(outPath).find(until) != std::string::npos) {
                    result.stoppedAtText = true;
                    kill(pid, SIGKILL);
                    // This wait blocks, so the child is reaped and `status` holds its real end. If
                    // the program finished just before the kill, its own exit code is reported.
                    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                    }
                    break;
                }
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Only one of these two applies, so the other field keeps its default of -1 or 0.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    // The output must be read here, because `capture` deletes its folder on return.
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

ProcessResult runProgram(const std::string& exe, const std::vector<std::string>& args, const std::string& cwd,
                         int seconds) {
    return runProgramReadingFrom(exe, args, cwd, "/dev/null", seconds);
}

ProcessResult runProgramUntilOutput(const std::string& exe, const std::vector<std::string>& args,
                                    const std::string& cwd, const std::string& text, int seconds) {
    return runProgramReadingFrom(exe, args, cwd, "/dev/null", seconds, text);
}

ProcessResult runProgramWithInput(const std::string& exe, const std::vector<std::string>& args,
                                  const std::string& cwd, const std::string& input, int seconds) {
    // This folder must last until the run is over, since the child opens the input file itself.
    TempDir capture;
    writeFile(capture.file("in"), input);
    return runProgramReadingFrom(exe, args, cwd, capture.file("in"), seconds);
}

size_t threadCount() {
    std::error_code error;
    size_t threads = 0;
    // Linux lists one entry per thread in this folder.
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error))
        ++threads;
    return error ? 0 : threads;
}

namespace {

// The log of the body, run in a death test whose end must satisfy `ends`.
template <typename Predicate>
std::string deathLogOf(const std::function<void()>& body, Predicate ends) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string("death-") + test->test_suite_name() + "-" + test->name() + ".log";
    // Removes the log of an earlier run, so that its lines cannot be taken for this one's.
    std::filesystem::remove(path);
    ForkingDeathTests forking;
    // The block runs in the child alone, and the parent goes on to read the file. The empty
    // pattern accepts whatever the child prints to stderr.
    EXPECT_EXIT(
        {
            ForkingDeathTests::enterChild();
            Log::init(path);
            body();
        },
        ends, "");
    return readFile(path);
}

} // namespace

// The predicate gets a raw wait status: death by a signal counts as a crash, and so does any exit
// code but 0.
std::string crashLogOf(const std::function<void()>& body) {
    // Any end but a return, as a death test takes it.
    return deathLogOf(body, [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; });
}

// Stricter than crashLogOf: a death by signal fails the expectation here.
std::string stopLogOf(const std::function<void()>& body) { return deathLogOf(body, ::testing::ExitedWithCode(1)); }

} // namespace testutil
