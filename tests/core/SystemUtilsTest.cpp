#include "core/SystemUtils.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>

#include "support/TestUtil.h"

namespace fs = std::filesystem;

namespace {

using testutil::ScopedEnv;

std::vector<std::string> listFolder(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string lineStarting(const std::string& text, const std::string& prefix) {
    size_t at = text.find("\n" + prefix);
    if (at == std::string::npos) return "";
    size_t end = text.find('\n', at + 1);
    return text.substr(at + 1, end - at - 1);
}

} // namespace

// ---- moveToTrash ----

TEST(SystemUtilsTest, TrashMovesItemAndWritesInfo) {
    testutil::TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
    fs::create_directories(dir.path() / "worlds");
    std::string world = dir.file("worlds/My world%1.kelmorvane");
    testutil::writeFile(world, "contents");

    EXPECT_EQ(moveToTrash(world), std::nullopt);
    EXPECT_FALSE(fs::exists(world));
    fs::path trash = dir.path() / "data/Trash";
    EXPECT_EQ(testutil::readFile((trash / "files/My world%1.kelmorvane").string()), "contents");
    std::string info = testutil::readFile((trash / "info/My world%1.kelmorvane.trashinfo").string());
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u) << info;
    EXPECT_EQ(lineStarting(info, "Path="), "Path=" + dir.path().string() + "/worlds/My%20world%251.kelmorvane");
    std::string date = lineStarting(info, "DeletionDate=");
    ASSERT_EQ(date.size(), std::string("DeletionDate=2024-01-31T12:34:56").size()) << info;
    EXPECT_EQ(date[17], '-');
    EXPECT_EQ(date[23], 'T');
    EXPECT_EQ(date[29], ':');
    EXPECT_EQ(fs::status(trash).permissions() & fs::perms::all, fs::perms::owner_all);

    // A folder given with a trailing slash, relative to the working folder.
    fs::create_directories(dir.path() / "worlds/folder/inner");
    {
        testutil::ScopedCwd cwd(dir.path());
        EXPECT_EQ(moveToTrash("worlds/folder/"), std::nullopt);
    }
    EXPECT_TRUE(fs::is_directory(trash / "files/folder/inner"));
    EXPECT_EQ(lineStarting(testutil::readFile((trash / "info/folder.trashinfo").string()), "Path="),
              "Path=" + dir.path().string() + "/worlds/folder");
}

TEST(SystemUtilsTest, TrashWithoutDataHomeUsesHome) {
    testutil::TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", dir.path().c_str());
    testutil::writeFile(dir.file("w"), "x");
    EXPECT_EQ(moveToTrash(dir.file("w")), std::nullopt);
    EXPECT_TRUE(fs::exists(dir.path() / ".local/share/Trash/files/w"));
    EXPECT_TRUE(fs::exists(dir.path() / ".local/share/Trash/info/w.trashinfo"));
}

TEST(SystemUtilsTest, TrashGivesCollidingNamesUniqueEntries) {
    testutil::TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
    fs::path trash = dir.path() / "data/Trash";
    // A stray item in files/ without an info file blocks its name too.
    fs::create_directories(trash / "files");
    testutil::writeFile((trash / "files/b.txt").string(), "stray");
    for (const char* folder : {"one", "two", "three"}) {
        fs::create_directories(dir.path() / folder);
        testutil::writeFile(dir.file(std::string(folder) + "/a.txt"), folder);
        ASSERT_EQ(moveToTrash(dir.file(std::string(folder) + "/a.txt")), std::nullopt) << folder;
    }
    testutil::writeFile(dir.file("b.txt"), "b");
    ASSERT_EQ(moveToTrash(dir.file("b.txt")), std::nullopt);

    EXPECT_EQ(listFolder(trash / "files"),
              (std::vector<std::string>{"a.2.txt", "a.3.txt", "a.txt", "b.2.txt", "b.txt"}));
    EXPECT_EQ(listFolder(trash / "info"), (std::vector<std::string>{"a.2.txt.trashinfo", "a.3.txt.trashinfo",
                                                                    "a.txt.trashinfo", "b.2.txt.trashinfo"}));
    EXPECT_EQ(testutil::readFile((trash / "files/a.3.txt").string()), "three");
    EXPECT_EQ(lineStarting(testutil::readFile((trash / "info/a.3.txt.trashinfo").string()), "Path="),
              "Path=" + dir.path().string() + "/three/a.txt");
    EXPECT_EQ(testutil::readFile((trash / "files/b.txt").string()), "stray");
}

TEST(SystemUtilsTest, TrashFailuresGiveTextsAndLeaveNothing) {
    testutil::TempDir dir;
    ScopedEnv data("XDG_DATA_HOME", dir.file("data").c_str());
    EXPECT_EQ(moveToTrash(dir.file("missing.kelmorvane")), "File or directory not found.");
    EXPECT_EQ(listFolder(dir.path() / "data/Trash/info"), std::vector<std::string>{});

    // An item on another file system cannot be renamed into the trash.
    struct stat shm {}, tmp {};
    if (stat("/dev/shm", &shm) != 0 || stat(dir.path().c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    std::string other = "/dev/shm/kelmorvane-trash-test-" + std::to_string(getpid());
    testutil::writeFile(other, "elsewhere");
    EXPECT_EQ(moveToTrash(other), "The item is on another file system than the trash and cannot be moved there.");
    std::string left = testutil::readFile(other);
    fs::remove(other);
    EXPECT_EQ(left, "elsewhere");
    EXPECT_EQ(listFolder(dir.path() / "data/Trash/info"), std::vector<std::string>{});
}

// ---- inputPassword ----

namespace {

struct PromptRun {
    std::string screen;   // everything the prompt wrote to the terminal
    std::string password;
    bool modeRestored = false; // echo and line input were on again afterwards
    bool sawSignal = false;
    int endedBySignal = 0;
};

// Reads from fd until `done` holds or the other end closes; bounded by a
// generous poll so that a broken prompt fails the test instead of hanging it.
void readUntil(int fd, std::string& into, const std::function<bool()>& done) {
    while (!done()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0) return;
        char buffer[256];
        ssize_t got = read(fd, buffer, sizeof buffer);
        if (got <= 0) return;
        into.append(buffer, static_cast<size_t>(got));
    }
}

volatile sig_atomic_t childSawSignal = 0;

// Runs inputPassword("Password: ") in a child process on a pseudo-terminal,
// types `keys` once the prompt shows, then `moreKeys` once the screen shows
// `before`, and collects what came back. The child has its own SIGINT handler
// unless `defaultInterrupt`.
PromptRun runOnTerminal(const std::string& keys, const std::string& before = "", const std::string& moreKeys = "",
                        bool defaultInterrupt = false) {
    int result[2];
    EXPECT_EQ(pipe(result), 0);
    std::cout.flush();
    std::fflush(nullptr);
    int master = -1;
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        close(result[0]);
        // Like a loop that turns SIGINT into a request to stop.
        struct sigaction action {};
        action.sa_handler = [](int) { childSawSignal = 1; };
        if (!defaultInterrupt) sigaction(SIGINT, &action, nullptr);
        std::string password = inputPassword("Password: ");
        termios mode{};
        tcgetattr(STDIN_FILENO, &mode);
        char flags[2] = {static_cast<char>((mode.c_lflag & ECHO) && (mode.c_lflag & ICANON)),
                         static_cast<char>(childSawSignal)};
        (void)!write(result[1], flags, 2);
        (void)!write(result[1], password.data(), password.size());
        _exit(0);
    }
    close(result[1]);
    PromptRun run;
    readUntil(master, run.screen, [&] { return run.screen.find("Password: ") != std::string::npos; });
    EXPECT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    if (!moreKeys.empty()) {
        readUntil(master, run.screen, [&] { return run.screen.find(before) != std::string::npos; });
        EXPECT_EQ(write(master, moreKeys.data(), moreKeys.size()), static_cast<ssize_t>(moreKeys.size()));
    }
    readUntil(master, run.screen, [] { return false; }); // until the child closes the terminal
    std::string reply;
    readUntil(result[0], reply, [] { return false; });
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) {
        run.endedBySignal = WTERMSIG(status);
        // The master reads the mode of its terminal, which the child left behind.
        termios mode{};
        tcgetattr(master, &mode);
        run.modeRestored = (mode.c_lflag & ECHO) && (mode.c_lflag & ICANON);
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    close(master);
    close(result[0]);
    if (reply.size() >= 2) {
        run.modeRestored = reply[0] != 0;
        run.sawSignal = reply[1] != 0;
        run.password = reply.substr(2);
    }
    return run;
}

} // namespace

TEST(SystemUtilsTest, PasswordPromptOnTerminal) {
    struct Case {
        const char* keys;
        const char* password;
        const char* shown; // after the prompt; the terminal turns "\n" into "\r\n"
    };
    const Case cases[] = {
        {"ab\bc\r", "ac", "**\b \b*\r\n"},       // BS, ended by CR
        {"\x7f" "ab\x7f" "c\n", "ac", "**\b \b*\r\n"}, // DEL, on an empty entry nothing; LF
        {"\x7f\b\r", "", "\r\n"},
        {"p w\xc3\xa9\r", "p w\xc3\xa9", "*****\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        PromptRun run = runOnTerminal(c.keys);
        EXPECT_EQ(run.screen, std::string("Password: ") + c.shown); // nothing typed is echoed
        EXPECT_EQ(run.password, c.password);
        EXPECT_TRUE(run.modeRestored);
    }
}

TEST(SystemUtilsTest, PasswordPromptInterruptedRestoresTerminal) {
    // Ctrl+C once both stars show (the terminal drops input not yet read).
    PromptRun run = runOnTerminal("ab", "Password: **", "\x03");
    EXPECT_TRUE(run.sawSignal);   // the program's own handler still ran
    EXPECT_TRUE(run.modeRestored);
    EXPECT_EQ(run.password, "ab");

    // With the default action the program ends by the signal, the terminal restored first.
    run = runOnTerminal("ab", "Password: **", "\x03", true);
    EXPECT_EQ(run.endedBySignal, SIGINT);
    EXPECT_TRUE(run.modeRestored);
}

TEST(SystemUtilsTest, PasswordFromNonTerminalReadsOneLine) {
    int input[2], output[2];
    ASSERT_EQ(pipe(input), 0);
    ASSERT_EQ(pipe(output), 0);
    std::string fed = "s3cret pass\r\nnext line\n";
    ASSERT_EQ(write(input[1], fed.data(), fed.size()), static_cast<ssize_t>(fed.size()));
    close(input[1]);
    std::cout.flush();
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], STDIN_FILENO);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, STDOUT_FILENO);
        std::string password = inputPassword("Password: ");
        (void)!write(output[1], password.data(), password.size());
        _exit(0);
    }
    close(input[0]);
    close(output[1]);
    std::string password;
    readUntil(output[0], password, [] { return false; });
    close(output[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(password, "s3cret pass");
}

// ---- getWorldNameError ----

TEST(SystemUtilsTest, WorldNameChecks) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    EXPECT_EQ(getWorldNameError("Anything"), ""); // no worlds folder yet
    fs::create_directories("worlds/Folder.kelmorvane");
    testutil::writeFile("worlds/Old.kelmorvane", "");
    testutil::writeFile("worlds/Upper.KELMORVANE", "");
    fs::create_symlink("nowhere", "worlds/Link.kelmorvane");
    const std::pair<const char*, const char*> cases[] = {
        {"", "Please enter a world name."},
        {"a/b", "Slashes are not allowed."},
        {"a\\b", "Slashes are not allowed."},
        {"/", "Slashes are not allowed."},
        {"../up", "Slashes are not allowed."},
        {"..", "This name is not allowed."},
        {".", "This name is not allowed."},
        {"Old", "Name already in use."},
        {"Folder", "Name already in use."},
        {"Link", "Name already in use."}, // a dangling link counts
        // Names that differ only in letter case are taken as well.
        {"old", "Name already in use."},
        {"OLD", "Name already in use."},
        {"fOLDER", "Name already in use."},
        {"upper", "Name already in use."},
        {"...", ""},
        {" ", ""},
        {"New world", ""},
        {"Old.kelmorvane", ""},
        {"Olde", ""},
    };
    for (const auto& [name, message] : cases) EXPECT_EQ(getWorldNameError(name), message) << name;
}

// A name or folder the file system refuses is no reason to end the program: the name
// counts as taken.
TEST(SystemUtilsTest, WorldNameTakenWhenTheFolderCannotBeRead) {
    testutil::TempDir dir;
    testutil::ScopedCwd cwd(dir.path());
    fs::create_directories("worlds");
    EXPECT_EQ(getWorldNameError(std::string(300, 'a')), "Name already in use."); // longer than a file name may be
    fs::remove("worlds");
    testutil::writeFile("worlds", "a file where the folder should be");
    EXPECT_EQ(getWorldNameError("Fresh"), "Name already in use.");
}
