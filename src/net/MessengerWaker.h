#pragma once
// Wakes the sender threads of messengers on a thread of its own. The server
// world reaches every connection each step; handing the wake-ups here costs
// its thread one wake-up instead of a system call per connection.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class Messenger;

class MessengerWaker {
public:
    MessengerWaker();
    // The wake-ups still due are made, then the thread ends.
    ~MessengerWaker();
    MessengerWaker(const MessengerWaker&) = delete;
    MessengerWaker& operator=(const MessengerWaker&) = delete;

    // Wakes the sender thread of each messenger soon, in order.
    void wake(std::vector<std::shared_ptr<Messenger>> messengers);

private:
    void run();

    std::mutex lock;
    std::condition_variable wakeUp;
    std::vector<std::shared_ptr<Messenger>> due;
    bool stopping = false;
    bool waiting = false;
    std::thread thread;
};
