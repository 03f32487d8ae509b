/*
 * Callers append messengers to one list under the lock. The thread swaps that list out and makes
 * the wake-ups with the lock released, so callers wait for an append at most.
 */
#include "net/MessengerWaker.h"

#include "net/Messenger.h"

MessengerWaker::MessengerWaker() : thread([this] { run(); }) {}

MessengerWaker::~MessengerWaker() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
    }
    wakeUp.notify_one();
    thread.join();
}

void MessengerWaker::wake(std::vector<std::shared_ptr<Messenger>> messengers) {
    if (messengers.empty()) return;
    bool notify;
    {
        std::lock_guard<std::mutex> guard(lock);
        // A list that isn't empty was already announced by an earlier call, and a thread that
        // isn't waiting checks the list before it sleeps.
        notify = waiting && due.empty();
        if (due.empty())
            due = std::move(messengers);
        else
            due.insert(due.end(), messengers.begin(), messengers.end());
    }
    if (notify) wakeUp.notify_one();
}

void MessengerWaker::run() {
    std::vector<std::shared_ptr<Messenger>> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(lock);
            waiting = true;
            wakeUp.wait(guard, [this] { return stopping || !due.empty(); });
            waiting = false;
            // Stopping with messengers still due handles them first; the next pass returns.
            if (due.empty()) return;
            batch.swap(due);
        }
        for (const std::shared_ptr<Messenger>& messenger : batch) messenger->wakeSender();
        // The last references may go here, off the caller's thread.
        batch.clear();
    }
}
