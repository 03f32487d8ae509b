#pragma once
// Hands work from producer threads to the one thread that owns an object:
// producers add functions taking the owner by reference, the owner drains
// them on its own thread when it chooses.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

template <typename T>
class CommandQueue {
public:
    using Command = std::function<void(T&)>;

    CommandQueue() = default;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Any thread. Wakes one thread in waitForCommands.
    void add(Command command) {
        {
            std::lock_guard<std::mutex> guard(lock);
            commands.push_back(std::move(command));
        }
        wakeUp.notify_one();
    }

    // Runs every command, oldest first, until the queue is empty, including
    // those added meanwhile (also by the commands themselves). A command never
    // runs with the lock held.
    void processAllCommands(T& target) {
        while (processNextCommand(target)) {
        }
    }

    // Runs the oldest command, if any; false when the queue was empty.
    bool processNextCommand(T& target) {
        Command command;
        {
            std::lock_guard<std::mutex> guard(lock);
            if (commands.empty()) return false;
            command = std::move(commands.front());
            commands.pop_front();
        }
        command(target);
        return true;
    }

    // Runs the commands queued when it starts, oldest first, and none added
    // meanwhile: a producer that keeps adding cannot keep the owner here.
    // The number run.
    size_t processQueuedCommands(T& target) {
        size_t count;
        {
            std::lock_guard<std::mutex> guard(lock);
            count = commands.size();
        }
        size_t run = 0;
        while (run < count && processNextCommand(target)) ++run;
        return run;
    }

    // Drops every queued command unrun (what they hold is released outside the
    // lock); the number dropped.
    size_t discardAll() {
        std::deque<Command> dropped;
        {
            std::lock_guard<std::mutex> guard(lock);
            dropped.swap(commands);
        }
        return dropped.size();
    }

    // Blocks until a command is queued or the queue is terminated; runs nothing.
    void waitForCommands() {
        std::unique_lock<std::mutex> guard(lock);
        wakeUp.wait(guard, [this] { return !active || !commands.empty(); });
    }

    // Blocks until a command is queued, the queue is terminated or the time
    // has passed; runs nothing. True when a command waits.
    template <typename Rep, typename Period>
    bool waitForCommandsFor(std::chrono::duration<Rep, Period> timeout) {
        std::unique_lock<std::mutex> guard(lock);
        wakeUp.wait_for(guard, timeout, [this] { return !active || !commands.empty(); });
        return !commands.empty();
    }

    // Clears the active flag and wakes every waiting thread. Commands can
    // still be added and drained afterwards.
    void terminate() {
        {
            std::lock_guard<std::mutex> guard(lock);
            active = false;
        }
        wakeUp.notify_all();
    }

    bool isActive() {
        std::lock_guard<std::mutex> guard(lock);
        return active;
    }

private:
    std::mutex lock;
    std::deque<Command> commands;
    std::condition_variable wakeUp;
    bool active = true;
};
