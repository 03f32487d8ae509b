#include "net/Server.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Async.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/SystemUtils.h"
#include "entities/Player.h"
#include "net/ConnectionAcceptor.h"
#include "net/Messenger.h"
#include "net/PlayerConnection.h"
#include "net/ServerWorld.h"
#include "net/Socket.h"
#include "net/UserDB.h"
#include "platform/Clock.h"
#include "platform/EndGameOnInterrupt.h"
#include "platform/Process.h"
#include "storage/AtomicDataStore.h"
#include "storage/WorldIndex.h"
#include "worldgen/SurvivalWorldType.h"

CommandQueue<ServerWorld> serverCommandQueue;

namespace server_detail {

constexpr const char* worldPath = "server/world.kelmorvane";
constexpr const char* usersPath = "server/users.db";
constexpr uint64_t stepMillis = 16;
constexpr uint64_t maxCatchUpSteps = 16;
// How long kicked clients get to read why and close before their
// connections are cut from our side.
constexpr uint64_t shutdownGraceMillis = 3000;

bool fileExists(const char* path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// One line of standard input without its line end, read byte by byte as the
// password prompt reads, so that answers piped in one after another reach
// the question they belong to; empty at the end of input.
std::optional<std::string> readAnswer() {
    std::string line;
    bool any = false;
    for (;;) {
        char c;
        ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        any = true;
        if (c == '\n') break;
        line += c;
    }
    if (!any) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void printEndOfInput() {
    std::cout << ConsoleColor::Red << "The set-up ended: standard input gave no more answers." << ConsoleColor::Default
              << std::endl;
}

void printRemakeNote(const char* path) {
    std::cout << ConsoleColor::Yellow << "Note:" << ConsoleColor::Default << " To "
              << (std::string(path) == worldPath ? "create a brand new world, you can delete the "
                                                 : "wipe and re-create the user database, delete the ")
              << ConsoleColor::Magenta << path << ConsoleColor::Default << " file and re-run " << ConsoleColor::Magenta
              << "--init" << ConsoleColor::Default << ".\n\n";
}

bool createWorld() {
    if (fileExists(worldPath)) {
        std::cout << ConsoleColor::Green << "The world already exists." << ConsoleColor::Default << "\n";
        printRemakeNote(worldPath);
        return true;
    }
    std::cout << ConsoleColor::Yellow << "The world does not yet exist; will create now." << ConsoleColor::Default
              << "\n";
    std::optional<uint64_t> seed;
    for (;;) {
        std::cout << "Enter the world seed to use (leave empty to auto-generate): " << std::flush;
        std::optional<std::string> line = readAnswer();
        if (!line) {
            printEndOfInput();
            return false;
        }
        if (line->empty()) break;
        try {
            seed = std::stoull(*line);
            break;
        } catch (const std::exception&) {
            std::cout << ConsoleColor::Red << "Please enter a number (or leave empty)" << ConsoleColor::Default << "\n";
        }
    }
    std::cout << "Creating the world ...\n";
    AtomicDataStore store;
    if (!store.create(worldPath)) {
        std::cout << ConsoleColor::Red << store.getError() << ConsoleColor::Default << std::endl;
        return false;
    }
    WorldIndex index = WorldIndex::create(false, WorldAvatar{0});
    index.setSettings("main:survival", *SurvivalWorldType::createSettingsWithSeed(seed));
    std::vector<uint8_t> header;
    index.serialize(header);
    if (!store.update({{"windex.dat", std::move(header)}}, 0).empty()) {
        std::cout << ConsoleColor::Red << "The world header could not be stored." << ConsoleColor::Default << std::endl;
        return false;
    }
    std::cout << ConsoleColor::Green << "World created." << ConsoleColor::Default << "\n\n";
    return true;
}

bool createUserDatabase() {
    if (fileExists(usersPath)) {
        std::cout << ConsoleColor::Green << "The user database already exists." << ConsoleColor::Default << "\n";
        printRemakeNote(usersPath);
        return true;
    }
    std::cout << ConsoleColor::Yellow << "The user database does not yet exist. Will create it now."
              << ConsoleColor::Default << "\n";
    std::string name, password;
    for (;;) {
        std::cout << "Enter a user name for the admin: " << std::flush;
        std::optional<std::string> line = readAnswer();
        if (!line) {
            printEndOfInput();
            return false;
        }
        name = *line;
        // Every check the database makes is made here, before any file exists.
        std::string refusal = UserDB::usernameRefusal(name);
        if (!refusal.empty()) {
            std::cout << ConsoleColor::Red << refusal << ConsoleColor::Default << "\n";
            continue;
        }
        password = inputPassword("Enter the password: ");
        std::string again = inputPassword("Re-type password: ");
        if (password.empty()) {
            std::cout << ConsoleColor::Red << "Password cannot be empty." << ConsoleColor::Default << "\n";
            continue;
        }
        if (password != again) {
            std::cout << ConsoleColor::Red << "Passwords did not match." << ConsoleColor::Default << "\n";
            continue;
        }
        break;
    }
    std::cout << "Creating user database ...\n";
    std::filesystem::create_directories("server");
    std::cout << "Creating the admin user " << ConsoleColor::Magenta << name << ConsoleColor::Default << " ...\n";
    UserDB::CreateUserResult result;
    {
        UserDB database(usersPath);
        database.create();
        result = database.createUser(name, password, true);
    }
    if (!result.ok) {
        // Never a half-made database: the next set-up starts afresh.
        std::error_code ignored;
        std::filesystem::remove(usersPath, ignored);
        std::cout << ConsoleColor::Red << "Failed to create admin user: " << result.message << ConsoleColor::Default
                  << std::endl;
        crash("Failed to create admin user.");
    }
    std::cout << ConsoleColor::Green << "User database created." << ConsoleColor::Default << "\n\n";
    return true;
}

// Waits until every job queued on the worker pool so far has run.
void awaitWorkers() {
    struct Passed {
        std::mutex lock;
        std::condition_variable done;
        bool passed = false;
    };
    auto passed = std::make_shared<Passed>();
    afterAsyncBarrier(AsyncBarrier::QueuesEmpty, [passed] {
        std::lock_guard<std::mutex> guard(passed->lock);
        passed->passed = true;
        passed->done.notify_all();
    });
    std::unique_lock<std::mutex> guard(passed->lock);
    passed->done.wait(guard, [&] { return passed->passed; });
}

} // namespace server_detail

bool serverInit() {
    using namespace server_detail;
    std::cout << ConsoleColor::Cyan << "Welcome to the interactive server initialization tool."
              << ConsoleColor::Default << "\n\n";
    if (!createWorld() || !createUserDatabase()) return false;
    std::cout << "Server init tasks completed." << std::endl;
    return true;
}

int startServer() {
    using namespace server_detail;
    Log::info("Starting Kelmorvane server...");
    platform::boundAllocatorRetention();
    if (!fileExists(worldPath) || !fileExists(usersPath)) {
        // Without a console nobody can answer the set-up: each missing file
        // is named, with how to make it, and the server ends as on any
        // other file it cannot use.
        if (!isOutputtingToConsole()) {
            for (const char* path : {worldPath, usersPath})
                if (!fileExists(path))
                    Log::error(formatString("The server is not initialized: \"$+\" is missing. Run the server with "
                                            "--init on a console to create it.",
                                            path));
            return 1;
        }
        Log::warn("The server is not currently initialized, starting the initializer tool.");
        if (!serverInit()) return 1;
    }
    userDB.open();

    // A world that does not open (a damaged or foreign file) ends the server
    // with its reason before it listens: nothing is served or saved.
    serverCommandQueue.discardAll();
    auto world = std::make_unique<ServerWorld>(
        worldPath, [](std::function<void(ServerWorld&)> work) { serverCommandQueue.add(std::move(work)); });
    if (!world->getFatalError().empty()) {
        Log::error(formatString("The world \"$+\" does not open: $+", worldPath, world->getFatalError()));
        return 1;
    }
    Log::info("World initialization complete.");

    std::string error;
    const int port = settings.serverPort;
    if (port < 0 || port > 65535) {
        Log::error(formatString("Failed to bind to server port $+", port));
        return 1;
    }
    uint64_t listening = openListeningSocket("", static_cast<uint16_t>(port), error);
    if (listening == invalidSocket) {
        Log::error(formatString("Failed to bind to server port $+", port));
        return 1;
    }
    Log::info(formatString("Successfully opened server socket on port $+", port));

    // A signal that came during the start-up (the program's own handler took
    // it) has already ended the loop.
    platform::EndGameOnInterrupt interrupts;

    {
        // Connections are greeted on threads of their own: the main thread
        // waits only for its queue and its next step.
        ConnectionAcceptor acceptor(listening);
        // Steps count from here, as the timer of a fresh process would.
        uint64_t last = platform::steadyMillis(), nextDue = 0;
        while (running) {
            if (!world->getFatalError().empty()) break;
            // Asleep until work is queued or the next step is due: an idle
            // server costs next to nothing.
            uint64_t now = platform::steadyMillis();
            if (now < nextDue) serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(nextDue - now));
            // Only what was queued before this pass: a connection that keeps
            // sending cannot hold the step back.
            serverCommandQueue.processQueuedCommands(*world);
            world->fastUpdate();
            now = platform::steadyMillis();
            if (now < nextDue) continue;
            uint64_t due = (now - last) / stepMillis;
            if (due > maxCatchUpSteps) {
                Log::warn(formatString("Skipped $+ updates! Only 16 will be performed!", due));
                due = maxCatchUpSteps;
            }
            for (uint64_t i = 0; i < due; ++i) world->update();
            nextDue = now / stepMillis * stepMillis + stepMillis;
            last = now;
        }

        Log::info("Shutting down server...");
        world->beginClosing();
        world->close();
        const uint64_t closedAt = platform::steadyMillis();
        bool cut = false;
        while (world->getPurgeQueueSize() != 0 || !world->isShutdownReady()) {
            world->housekeep();
            serverCommandQueue.processQueuedCommands(*world);
            if (!cut && platform::steadyMillis() - closedAt > shutdownGraceMillis) {
                // Clients that did not close after the kick: their reading
                // threads end when the connections do.
                for (const std::string& name : world->getPlayerNames())
                    if (auto player = world->getPlayer(name))
                        if (const auto& messenger = player->getMessenger()) shutdownSocket(messenger->getSocket());
                cut = true;
            }
            serverCommandQueue.waitForCommandsFor(std::chrono::milliseconds(stepMillis));
        }
    }
    closeSocket(listening);
    awaitWorkers();
    world->doShutdownSanityChecks();
    Log::info("Shutdown complete.");
    std::string fatal = world->getFatalError();
    if (!fatal.empty()) crash(formatString("Server stopped due to fatal error in the world: $+", fatal));
    world.reset();
    serverCommandQueue.discardAll();
    return 0;
}
